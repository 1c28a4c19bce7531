// The plot widget of every graph and strip chart. Everything but the live data (background,
// grid, axes, labels) is drawn by a full replot, which happens only when an axis changes, and
// kept as one opaque picture. The live data (graphs, rectangles, cursors) lie on one layer
// above it, drawn into a copy of that picture: a new reply redraws only the data, and a paint
// is one plain copy.
#pragma once
#include <qcustomplot.h>

#include <QPointer>

class LivePlot : public QCustomPlot {
 public:
  explicit LivePlot(QWidget* parent = nullptr);
  // The layer of the live data.
  QCPLayer* dataLayer() const;
  // Draws the data layer again and repaints only the axis rectangle, where all data lie
  // (they are clipped to it); a full replot when the buffers are not set up.
  void replotData();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class LiveBuffer;
  LiveBuffer* liveBuffer() const;
  // Background and everything below the data, as the last full replot drew them; the serial
  // counts how often it was drawn anew.
  const QImage& base(const QSize& pixels, double ratio);
  // The part of the widget the data may cover.
  QRect dataArea() const;

  QPointer<QCPAxisRect> m_axisRect;  // the plot's one axis rectangle (looking it up costs)
  QImage m_base;
  bool m_baseDirty = true;
  unsigned m_baseSerial = 0;
  QRect m_lastDataArea;
};
