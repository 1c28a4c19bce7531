// The plot widget of every graph and strip chart. The live data (graphs, rectangles, cursors)
// lie on a layer of their own in buffered mode, above one buffer that holds everything else
// (background, grid, axes, labels). A new reply redraws the data layer only; a full replot
// happens only when an axis changes. Redraws are paced by one single-shot timer per plot: the
// data change at once, the picture follows at the next frame boundary, so any number of
// replies within one frame cost one redraw.
#pragma once
#include <qcustomplot.h>

#include <QTimer>

class LivePlot : public QCustomPlot {
  Q_OBJECT

 public:
  explicit LivePlot(QWidget* parent = nullptr);
  // The layer of the live data.
  QCPLayer* dataLayer() const { return m_data; }
  // The data have changed: the data layer is drawn again at the next frame.
  void dataChanged();
  // An axis or anything else below the data has changed: the whole plot is drawn again at
  // the next frame.
  void axesChanged();
  // True while a change has not been drawn yet (its frame has not come, or the replot it
  // asked for has not run).
  bool redrawPending() const { return m_pacer.isActive() || m_replotQueued; }

 protected:
  void changeEvent(QEvent* e) override;

 private:
  // Background, axes, grid and legend in the colours of the widget's palette.
  void followPalette();
  void schedule();
  void redraw();

  QCPLayer* m_data = nullptr;
  QTimer m_pacer;
  bool m_full = false;
  bool m_replotQueued = false;
};
