// Graphs and strip charts on QCustomPlot. Plots are pooled per graph: deleting all plots
// hides them and the next plot reuses one, so the live loops allocate nothing per reply.
// While the axes stay as they are, a new reply redraws only the layer of the data and cursors
// (see LivePlot), not the axes, labels and grid.
#include <qcustomplot.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "platform/file_output.h"
#include "platform/widgets/live_plot.h"
#include "platform/widgets/ui_internal.h"
#include "platform/ui_test_hooks.h"

using namespace ui_internal;

namespace {

QColor rgbColor(int rgb) { return QColor(QRgb(rgb & 0xFFFFFF)); }

// A filled dot of `size` pixels as a small picture, which the plot copies to each point. Drawn
// as an ellipse for every point, a strip chart full of dots took several times as long to
// redraw as one without.
QCPScatterStyle dotStyle(const QColor& colour, double size, qreal pixelRatio) {
  const int side = static_cast<int>(std::ceil(size)) + 3;
  QPixmap dot(QSize(side, side) * pixelRatio);
  dot.setDevicePixelRatio(pixelRatio);
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setPen(QPen(colour));
  painter.setBrush(colour);
  painter.drawEllipse(QPointF(side / 2.0, side / 2.0), size / 2.0, size / 2.0);
  return QCPScatterStyle(dot);
}

struct GraphState {
  std::vector<QCPGraph*> graphs;  // pool; the first `graphsUsed` are shown
  int graphsUsed = 0;
  std::vector<QCPItemRect*> rects;
  int rectsUsed = 0;
  std::array<QCPItemStraightLine*, 3> cursorLines{};
  std::array<QPointF, 3> cursorPos{};
  // Strip chart: one graph per trace and the number of points dealt so far.
  std::vector<QCPGraph*> traces;
  double sampleCount = 0;  // also the count whose point has key 0, the newest
  int nextTrace = 0;
  std::vector<double> sample;  // the values of the sample being dealt, by trace
  // The points of trace `bandTrace` outside the band between two other traces (NaN inside).
  QCPGraph* outOfBand = nullptr;
  int bandTrace = 0, bandLow = 0, bandHigh = 0;
  bool paused = false;
  // The user has zoomed or dragged: the ranges the tool asks for wait here for a reset.
  bool userView = false;
  QCPRange autoX, autoY;
  bool autoXSet = false, autoYSet = false;
};

// What a change needs redrawn.
enum Redraw { kDataLayer = 1, kEverything = 2 };

std::map<QCustomPlot*, GraphState>& states() {
  static std::map<QCustomPlot*, GraphState> all;
  return all;
}

QCustomPlot* plotOf(int panelHandle, int control) {
  Ctrl* c = ctrl(panelHandle, control);
  return c ? qobject_cast<QCustomPlot*>(c->widget.data()) : nullptr;
}

GraphState& stateOf(QCustomPlot* plot) { return states()[plot]; }

// A layer draws its items in the order they joined it: when a new plot joins, the cursors
// join again, last, so that no plot hides them.
void keepCursorsOnTop(GraphState& s) {
  for (QCPItemStraightLine* line : s.cursorLines)
    if (line) line->setLayer(line->layer());
}


// Every reply reaches the plot's data at once; the picture follows at the next frame (see
// LivePlot), so several replies in one frame cost one redraw.
void queueReplot(QCustomPlot* plot, int redraw) {
  if (auto* live = qobject_cast<LivePlot*>(plot)) {
    if (redraw & kEverything) live->axesChanged();
    else live->dataChanged();
  } else {
    plot->replot(QCustomPlot::rpQueuedReplot);
  }
}

}  // namespace

namespace ui_internal {
void forgetGraph(QCustomPlot* plot) { states().erase(plot); }
}  // namespace ui_internal

namespace widgets_ui {

int PlotXY(int p, int id, const double* x, const uint16_t* y, int count, int /*style*/,
           int color) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot || count < 0) return -1;
  GraphState& s = stateOf(plot);
  if (s.graphsUsed == static_cast<int>(s.graphs.size())) {
    s.graphs.push_back(plot->addGraph());
    keepCursorsOnTop(s);
  }
  QCPGraph* g = s.graphs[s.graphsUsed++];
  // Refill the graph's own container in place: it keeps its capacity between cycles.
  QSharedPointer<QCPGraphDataContainer> data = g->data();
  data->clear();
  QVector<QCPGraphData> points(count);
  for (int i = 0; i < count; ++i) points[i] = QCPGraphData(x[i], y[i]);
  data->set(points, true);
  QPen pen(rgbColor(color));
  pen.setWidth(1);
  g->setPen(pen);
  g->setVisible(true);
  queueReplot(plot, kDataLayer);
  return s.graphsUsed;
}

int SetPlotName(int p, int id, int plotHandle, const char* name) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot || !name) return -1;
  GraphState& s = stateOf(plot);
  if (plotHandle < 1 || plotHandle > static_cast<int>(s.graphs.size())) return -1;
  QCPGraph* g = s.graphs[plotHandle - 1];
  const QString text = QString::fromUtf8(name);
  const bool listed = plot->legend->hasItemWithPlottable(g);
  // The video loop names its plots every cycle: only a change redraws the legend.
  if (g->name() == text && listed == !text.isEmpty()) return 0;
  g->setName(text);
  if (text.isEmpty()) g->removeFromLegend();
  else if (!listed) g->addToLegend();
  plot->legend->setVisible(plot->legend->itemCount() > 0);
  queueReplot(plot, kEverything);
  return 0;
}

int PlotRectangle(int p, int id, double x1, double y1, double x2, double y2, int frameColor,
                  int fillColor) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return -1;
  GraphState& s = stateOf(plot);
  if (s.rectsUsed == static_cast<int>(s.rects.size())) {
    auto* r = new QCPItemRect(plot);
    r->setLayer(QStringLiteral("main"));
    r->setAntialiased(false);  // opaque fills and thin pens paint fast
    s.rects.push_back(r);
    keepCursorsOnTop(s);
  }
  QCPItemRect* r = s.rects[s.rectsUsed++];
  r->topLeft->setCoords(x1, y2);
  r->bottomRight->setCoords(x2, y1);
  r->setPen(QPen(rgbColor(frameColor)));
  r->setBrush(QBrush(rgbColor(fillColor)));
  r->setProperty("frameColor", frameColor);
  r->setProperty("fillColor", fillColor);
  r->setVisible(true);
  queueReplot(plot, kDataLayer);
  return 1000 + s.rectsUsed;
}

int DeleteGraphPlot(int p, int id, int /*plotHandle*/, int /*drawMode*/) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return -1;
  GraphState& s = stateOf(plot);
  for (QCPGraph* g : s.graphs) g->setVisible(false);
  for (QCPItemRect* r : s.rects) r->setVisible(false);
  s.graphsUsed = 0;
  s.rectsUsed = 0;
  queueReplot(plot, kDataLayer);
  return 0;
}

int SetGraphCursor(int p, int id, int cursor, double x, double y) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot || cursor < 1 || cursor > 3) return -1;
  GraphState& s = stateOf(plot);
  QCPItemStraightLine*& line = s.cursorLines[cursor - 1];
  const bool moved = !line || s.cursorPos[cursor - 1].x() != x;
  if (!line) {
    // Cursors lie with the data, drawn after every plot (keepCursorsOnTop), so a window
    // rectangle never hides them.
    line = new QCPItemStraightLine(plot);
    line->setLayer(QStringLiteral("main"));
    // Cursor 1 marks the measured value, cursors 2 and 3 the edge window.
    // Blue that stands out from the plot's background, light or dark.
    const bool dark = plot->palette().color(QPalette::Base).lightness() < 128;
    const QColor blue = dark ? QColor(0x60, 0xA0, 0xFF) : QColor(0x00, 0x40, 0xC0);
    QPen pen(cursor == 1 ? QColor(Qt::red) : blue);
    pen.setWidth(cursor == 1 ? 2 : 1);
    if (cursor != 1) pen.setStyle(Qt::DashLine);
    line->setPen(pen);
    line->setAntialiased(false);
  }
  line->point1->setCoords(x, 0);
  line->point2->setCoords(x, 1);
  s.cursorPos[cursor - 1] = QPointF(x, y);
  if (moved) queueReplot(plot, kDataLayer);
  return 0;
}

int GetGraphCursor(int p, int id, int cursor, double* x, double* y) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot || cursor < 1 || cursor > 3) return -1;
  const QPointF pos = stateOf(plot).cursorPos[cursor - 1];
  if (x) *x = pos.x();
  if (y) *y = pos.y();
  return 0;
}

int SetAxisScalingMode(int p, int id, int axis, int mode, double min, double max) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return -1;
  QCPAxis* a = axis == VAL_XAXIS ? plot->xAxis : plot->yAxis;
  GraphState& s = stateOf(plot);
  if (mode == VAL_MANUAL) {
    (axis == VAL_XAXIS ? s.autoX : s.autoY) = QCPRange(min, max);
    (axis == VAL_XAXIS ? s.autoXSet : s.autoYSet) = true;
    if (s.userView) return 0;  // the user's view stays until reset
    // The live loops set the same range with every reply: that changes nothing to redraw.
    if (a->range() == QCPRange(min, max) && !a->property("autoscale").toBool()) return 0;
    a->setRange(min, max);
    a->setProperty("autoscale", false);
  } else {
    a->setProperty("autoscale", true);
    a->rescale();
  }
  queueReplot(plot, kEverything);
  return 0;
}

namespace {

QCPGraph* addTrace(QCustomPlot* plot, GraphState& s) {
  QCPGraph* g = plot->addGraph();
  g->setAntialiased(false);
  s.traces.push_back(g);
  // The out-of-band dots stay above every trace.
  if (s.outOfBand) s.outOfBand->setLayer(s.outOfBand->layer());
  return g;
}

}  // namespace

int PlotStripChart(int p, int id, const double* values, int count, int start, int skip) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot || count < 0) return -1;
  GraphState& s = stateOf(plot);
  if (s.paused) return 0;  // what is shown stays; the caller's next call after resume catches up
  const int traces = std::max(1, plot->property("numTraces").toInt());
  const int perScreen = std::max(2, plot->property("pointsPerScreen").isValid()
                                        ? plot->property("pointsPerScreen").toInt()
                                        : 100);
  while (static_cast<int>(s.traces.size()) < traces) addTrace(plot, s);
  if (static_cast<int>(s.sample.size()) < traces) s.sample.resize(traces);
  const bool band = s.outOfBand && std::max({s.bandTrace, s.bandLow, s.bandHigh}) <= traces;
  const double newestBefore = s.sampleCount;
  for (int i = start; i < count; i += 1 + skip) {
    const int t = s.nextTrace;
    if (t == 0) s.sampleCount += 1;
    const double key = s.sampleCount - newestBefore;
    s.traces[t]->addData(key, values[i]);
    s.sample[t] = values[i];
    if (band && t == traces - 1) {
      const double v = s.sample[s.bandTrace - 1];
      const bool outside = v > s.sample[s.bandHigh - 1] || v < s.sample[s.bandLow - 1];
      s.outOfBand->addData(key, outside ? v : qQNaN());
    }
    s.nextTrace = (t + 1) % traces;
  }
  // A point's key is its age: 0 for the newest at the right edge, -100 at the left of a
  // 101-point screen. The axis stays put and the points move, so only the data are redrawn.
  const double shift = s.sampleCount - newestBefore;
  const double first = 1.0 - perScreen;
  const auto age = [shift, first](QCPGraph* g) {
    if (shift != 0)
      for (auto it = g->data()->begin(); it != g->data()->end(); ++it) it->key -= shift;
    g->data()->removeBefore(first);
  };
  for (QCPGraph* g : s.traces) age(g);
  if (s.outOfBand) age(s.outOfBand);
  int redraw = kDataLayer;
  s.autoX = QCPRange(first, 0);
  s.autoXSet = true;
  if (!s.userView && plot->xAxis->range() != s.autoX) {
    plot->xAxis->setRange(s.autoX);
    redraw = kEverything;
  }
  queueReplot(plot, redraw);
  return 0;
}

int SetTraceAttribute(int p, int id, int trace, int attribute, int value) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot || attribute != ATTR_TRACE_COLOR || trace < 1) return -1;
  GraphState& s = stateOf(plot);
  while (static_cast<int>(s.traces.size()) < trace) addTrace(plot, s);
  if (s.traces[trace - 1]->pen().color() != rgbColor(value)) {
    s.traces[trace - 1]->setPen(QPen(rgbColor(value)));
    queueReplot(plot, kDataLayer);
  }
  return 0;
}

int SetTraceName(int p, int id, int trace, const char* name) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot || !name || trace < 1) return -1;
  GraphState& s = stateOf(plot);
  while (static_cast<int>(s.traces.size()) < trace) addTrace(plot, s);
  QCPGraph* g = s.traces[trace - 1];
  g->setName(QString::fromUtf8(name));
  if (g->name().isEmpty()) g->removeFromLegend();
  else if (!plot->legend->hasItemWithPlottable(g)) g->addToLegend();
  plot->legend->setVisible(plot->legend->itemCount() > 0);
  queueReplot(plot, kEverything);
  return 0;
}

int SetTraceBand(int p, int id, int trace, int lowTrace, int highTrace, const char* name) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot || !name || std::min({trace, lowTrace, highTrace}) < 1) return -1;
  GraphState& s = stateOf(plot);
  const int needed = std::max({trace, lowTrace, highTrace,
                               plot->property("numTraces").toInt()});
  while (static_cast<int>(s.traces.size()) < needed) addTrace(plot, s);
  if (!s.outOfBand) {
    s.outOfBand = plot->addGraph();
    s.outOfBand->setAntialiased(false);
    s.outOfBand->setLineStyle(QCPGraph::lsNone);
    // Magenta: apart from the red value and the green limits, on a light and a dark
    // background alike.
    const bool dark = plot->palette().color(QPalette::Base).lightness() < 128;
    const QColor colour = dark ? QColor(0xFF, 0x66, 0xFF) : QColor(0xC0, 0x00, 0xC0);
    s.outOfBand->setPen(QPen(colour));
    s.outOfBand->setScatterStyle(dotStyle(colour, 5, plot->devicePixelRatioF()));
  }
  s.bandTrace = trace;
  s.bandLow = lowTrace;
  s.bandHigh = highTrace;
  s.outOfBand->setName(QString::fromUtf8(name));
  if (!plot->legend->hasItemWithPlottable(s.outOfBand)) s.outOfBand->addToLegend();
  plot->legend->setVisible(true);
  queueReplot(plot, kEverything);
  return 0;
}

int PlaceLegendBelow(int p, int id) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return -1;
  if (plot->axisRect()->insetLayout()->take(plot->legend)) {
    plot->plotLayout()->addElement(plot->plotLayout()->rowCount(), 0, plot->legend);
    plot->plotLayout()->setRowStretchFactor(plot->plotLayout()->rowCount() - 1, 0.001);
    plot->legend->setWrap(3);  // a narrow plot still shows every name in full
    plot->legend->setFillOrder(QCPLegend::foColumnsFirst);
    plot->legend->setMargins(QMargins(4, 2, 4, 2));
  }
  queueReplot(plot, kEverything);
  return 0;
}

int SetStripChartPaused(int p, int id, int paused) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return -1;
  stateOf(plot).paused = paused != 0;
  return 0;
}

int EnableGraphViewControl(int p, int id) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return -1;
  plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  plot->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
  plot->axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
  // A turn of the wheel or a drag makes the view the user's: the live loop no longer moves it.
  QObject::connect(plot, &QCustomPlot::mouseWheel, plot,
                   [plot](QWheelEvent*) { stateOf(plot).userView = true; });
  QObject::connect(plot, &QCustomPlot::mouseMove, plot, [plot](QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) stateOf(plot).userView = true;
  });
  return 0;
}

int ResetGraphView(int p, int id) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return -1;
  GraphState& s = stateOf(plot);
  s.userView = false;
  if (s.autoXSet) plot->xAxis->setRange(s.autoX);
  if (s.autoYSet) plot->yAxis->setRange(s.autoY);
  queueReplot(plot, kEverything);
  return 0;
}

}  // namespace widgets_ui

int GraphRectangles(int p, int id, PlottedRect* out, int max) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return -1;
  GraphState& s = stateOf(plot);
  int n = 0;
  for (int i = 0; i < s.rectsUsed && n < max; ++i, ++n) {
    QCPItemRect* r = s.rects[i];
    out[n] = {r->topLeft->coords().x(), r->bottomRight->coords().y(),
              r->bottomRight->coords().x(), r->topLeft->coords().y(),
              r->property("frameColor").toInt(), r->property("fillColor").toInt()};
  }
  return n;
}

double StripChartSamples(int p, int id) {
  QCustomPlot* plot = plotOf(p, id);
  return plot ? stateOf(plot).sampleCount : -1;
}

int GraphPlotCount(int p, int id) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return -1;
  const GraphState& s = stateOf(plot);
  return s.graphsUsed + s.rectsUsed;
}

namespace widgets_ui {


int SaveGraphImage(int p, int id, const char* path, char* reason, int reasonSize) {
  auto failed = [&](const std::string& why) {
    if (reason && reasonSize > 0) std::snprintf(reason, static_cast<size_t>(reasonSize), "%s", why.c_str());
    return -1;
  };
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return failed("no such graph");
  if (!path) return failed(fileout::ReasonOf(EINVAL));
  // The whole picture is made in memory first, so the file receives it whole or not at all.
  QByteArray bytes;
  if (QString::fromUtf8(path).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
    // The PDF writer only writes to a file: a private one, read back.
    QTemporaryDir dir;
    if (!dir.isValid()) return failed("no room for a temporary file: " + dir.errorString().toStdString());
    const QString scratch = dir.filePath(QStringLiteral("graph.pdf"));
    // Width and height 0: the size the graph has on screen.
    if (!plot->savePdf(scratch, 0, 0)) return failed("the PDF could not be made");
    QFile made(scratch);
    if (!made.open(QIODevice::ReadOnly)) return failed(made.errorString().toStdString());
    bytes = made.readAll();
    if (made.error() != QFileDevice::NoError || bytes.isEmpty())
      return failed("the PDF could not be made");
  } else {
    QImage image = plot->toPixmap(0, 0, 1.0).toImage();
    // As the graph's own PNG export marks it: 96 dots per inch.
    const int dotsPerMeter = qRound(96 / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) return failed("the PNG could not be made");
  }
  std::string why;
  if (!fileout::WriteWholeFile(path, bytes.toStdString(), &why)) return failed(why);
  return 0;
}

}  // namespace widgets_ui
