#include "platform/widgets/live_plot.h"

#include "platform/frame_clock.h"

LivePlot::LivePlot(QWidget* parent) : QCustomPlot(parent) {
  setNoAntialiasingOnDrag(true);
  setNotAntialiasedElements(QCP::aeAll);  // thin opaque lines paint fastest
  // A replot only marks the widget dirty; Qt paints all dirty widgets once per pass instead of
  // a synchronous repaint for every graph.
  setPlottingHint(QCP::phImmediateRefresh, false);
  // The legend lists only the plots named with SetPlotName: every replot measures the name of
  // each legend item.
  setAutoAddPlottableToLegend(false);

  // The data get a layer of their own, with its own buffer, on top. Everything else lies below
  // it and shares one buffer: the axes and legend move below the data (the ticks point
  // outwards, so no data line is drawn over a tick), and the overlay too.
  m_data = layer(QStringLiteral("main"));
  for (const char* name : {"axes", "legend", "overlay"}) {
    QCPLayer* l = layer(QString::fromLatin1(name));
    if (!l) continue;
    l->setMode(QCPLayer::lmLogical);
    moveLayer(l, m_data, limBelow);
  }
  m_data->setMode(QCPLayer::lmBuffered);
  for (QCPAxis* axis : {xAxis, yAxis, xAxis2, yAxis2}) {
    axis->setTickLengthIn(0);
    axis->setTickLengthOut(5);
    axis->setSubTickLengthIn(0);
    axis->setSubTickLengthOut(2);
  }
  // The background brush is opaque: every pixel is painted by the plot, nothing behind it
  // needs painting first.
  followPalette();
  setAttribute(Qt::WA_OpaquePaintEvent);

  m_pacer.setSingleShot(true);
  m_pacer.setTimerType(Qt::PreciseTimer);  // the frame boundaries of all views coincide
  connect(&m_pacer, &QTimer::timeout, this, &LivePlot::redraw);
  connect(this, &QCustomPlot::afterReplot, this, [this] { m_replotQueued = false; });
}

void LivePlot::followPalette() {
  const QPalette& p = palette();
  const QColor text = p.color(QPalette::Text);
  const QColor base = p.color(QPalette::Base);
  setBackground(QBrush(base));
  // The grid between the background and the text, so it stays faint on light and dark.
  const QColor grid((text.red() + 3 * base.red()) / 4, (text.green() + 3 * base.green()) / 4,
                (text.blue() + 3 * base.blue()) / 4);
  for (QCPAxis* axis : {xAxis, yAxis, xAxis2, yAxis2}) {
    axis->setBasePen(QPen(text));
    axis->setTickPen(QPen(text));
    axis->setSubTickPen(QPen(text));
    axis->setTickLabelColor(text);
    axis->setLabelColor(text);
    axis->grid()->setPen(QPen(grid, 1, Qt::DotLine));
  }
  legend->setBrush(QBrush(base));
  // A legend placed below or beside the plot has no frame.
  legend->setBorderPen(property("legendPlaced").toBool() ? QPen(Qt::NoPen) : QPen(text));
  legend->setTextColor(text);
  for (int i = 0; i < legend->itemCount(); ++i) legend->item(i)->setTextColor(text);
}

void LivePlot::changeEvent(QEvent* e) {
  QCustomPlot::changeEvent(e);
  if (e->type() == QEvent::PaletteChange) {
    followPalette();
    axesChanged();
  }
}

void LivePlot::dataChanged() { schedule(); }

void LivePlot::axesChanged() {
  m_full = true;
  schedule();
}

void LivePlot::schedule() {
  if (!m_pacer.isActive()) m_pacer.start(MsToNextFrame());
}

void LivePlot::redraw() {
  if (m_full) {
    m_full = false;
    m_replotQueued = true;
    // Queued: a replot asked for elsewhere in this pass (a resize, a new pixel ratio) is
    // done once with this one.
    replot(rpQueuedReplot);
    return;
  }
  // Draws only the data layer into its buffer and marks the widget for repainting; when the
  // buffers are not set up yet (first paint, new size), QCustomPlot replots everything.
  m_data->replot();
}
