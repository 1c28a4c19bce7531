// Graphs and strip charts on QCustomPlot. Plots are pooled per graph: deleting all plots
// hides them and the next plot reuses one, so the live loops allocate nothing per reply.
// While the axes stay as they are, a new reply redraws only the layer of the data and cursors
// (see LivePlot), not the axes, labels and grid.
#include <qcustomplot.h>

#include <QApplication>
#include <QBuffer>
#include <QPdfWriter>
#include <QScreen>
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

// Contrast of two colours as the accessibility guidelines reckon it: 1 (none) to 21.
double luminance(const QColor& c) {
  const auto lin = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A line colour that can be seen on the plot's background: the colour asked for when it
// stands out by 3 to 1, else that colour moved towards the palette's text colour until it
// stands out by 3.5 to 1 (black becomes grey on a dark background).
QColor legible(const QColor& wanted, const QCustomPlot* plot) {
  const QColor back = plot->palette().color(QPalette::Base);
  const QColor text = plot->palette().color(QPalette::Text);
  if (contrastRatio(wanted, back) >= 3.0) return wanted;
  for (int step = 1; step < 10; ++step) {
    const double f = step / 10.0;
    const QColor mixed = QColor::fromRgbF(wanted.redF() + f * (text.redF() - wanted.redF()),
                                          wanted.greenF() + f * (text.greenF() - wanted.greenF()),
                                          wanted.blueF() + f * (text.blueF() - wanted.blueF()));
    if (contrastRatio(mixed, back) >= 3.5) return mixed;
  }
  return text;
}
QColor lineColour(int rgb, const QCustomPlot* plot) { return legible(rgbColor(rgb), plot); }

// A filled dot of `size` pixels as a small picture, which the plot copies to each point. Drawn
// as an ellipse for every point, a strip chart full of dots took several times as long to
// redraw as one without. The plot centres a picture by its size in device pixels, so the
// picture has a pixel ratio of 1: one with the screen's ratio of 2 would be placed half its
// size up and left of its point.
QCPScatterStyle dotStyle(const QColor& colour, double size) {
  const int side = (static_cast<int>(std::ceil(size)) + 3) | 1;  // odd: a pixel in the middle
  QPixmap dot(side, side);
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
  // Strip chart: one graph per trace, the out-of-band dots, how often they were given.
  std::vector<QCPGraph*> traces;
  QCPGraph* outOfBand = nullptr;
  long draws = 0;
  bool paused = false;
  // The user has zoomed or dragged: the ranges the tool asks for wait here for a reset.
  bool userView = false;
  QCPRange autoX, autoY;
  bool autoXSet = false, autoYSet = false;
  // A strip chart's note over the plot (SetStripChartNote); none until one is given.
  QCPItemText* note = nullptr;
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

// Cursor 1 marks the measured value, cursors 2 and 3 the edge window: red, and a blue that
// stands out from the plot's background, light or dark.
QPen cursorPen(const QCustomPlot* plot, int cursor) {
  const bool dark = plot->palette().color(QPalette::Base).lightness() < 128;
  const QColor blue = dark ? QColor(0x60, 0xA0, 0xFF) : QColor(0x00, 0x40, 0xC0);
  QPen pen(cursor == 1 ? QColor(Qt::red) : blue);
  pen.setWidth(cursor == 1 ? 2 : 1);
  if (cursor != 1) pen.setStyle(Qt::DashLine);
  return pen;
}

// A plottable without data that stands in the legend only.
QCPGraph* legendEntry(QCustomPlot* plot, const char* name) {
  QCPGraph* g = plot->addGraph();
  g->setName(QString::fromUtf8(name));
  g->addToLegend();
  plot->legend->setVisible(true);
  return g;
}

// A layer draws its items in the order they joined it: when a new plot joins, the cursors
// join again, last, so that no plot hides them.
void keepCursorsOnTop(GraphState& s) {
  for (QCPItemStraightLine* line : s.cursorLines)
    if (line) line->setLayer(line->layer());
}


// Every reply reaches the plot's data at once; the picture follows at the next frame (see
// LivePlot), so several replies in one frame cost one redraw.
void fitLegend(QCustomPlot* plot);

void queueReplot(QCustomPlot* plot, int redraw) {
  if (redraw & kEverything) fitLegend(plot);  // a name may have joined or changed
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

int PlotXY(int p, int id, const double* x, const uint16_t* y, int count, int style,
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
  QPen pen(lineColour(color, plot));
  pen.setWidth(1);
  if (style == VAL_DASHED_LINE) pen.setStyle(Qt::DashLine);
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
    line->setPen(cursorPen(plot, cursor));
    line->setAntialiased(false);
  }
  line->point1->setCoords(x, 0);
  line->point2->setCoords(x, 1);
  s.cursorPos[cursor - 1] = QPointF(x, y);
  if (moved) queueReplot(plot, kDataLayer);
  return 0;
}

int SetCursorName(int p, int id, int cursor, const char* name) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot || !name || cursor < 1 || cursor > 3) return -1;
  legendEntry(plot, name)->setPen(cursorPen(plot, cursor));
  queueReplot(plot, kEverything);
  return 0;
}

int AddLegendBox(int p, int id, const char* name, int colour) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot || !name) return -1;
  QCPGraph* g = legendEntry(plot, name);
  g->setPen(QPen(rgbColor(colour)));
  g->setBrush(QBrush(rgbColor(colour)));
  queueReplot(plot, kEverything);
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
  // The caller hands at most about two points a pixel, already thinned: the plot's own
  // thinning would only cost time.
  g->setAdaptiveSampling(false);
  s.traces.push_back(g);
  // The out-of-band dots stay above every trace.
  if (s.outOfBand) s.outOfBand->setLayer(s.outOfBand->layer());
  return g;
}

// Puts `count` points into a graph's own container, in place: the points it holds are
// overwritten, any more are appended, the rest cut off, so a chart that shows the same number
// of points as before allocates nothing.
void fillGraph(QCPGraph* g, const double* x, const double* y, int count) {
  QSharedPointer<QCPGraphDataContainer> data = g->data();
  const int held = data->size();
  const int overwrite = std::min(held, count);
  auto it = data->begin();
  for (int i = 0; i < overwrite; ++i, ++it) *it = QCPGraphData(x[i], y[i]);
  if (held > count) {
    // Keys beyond the last point, so the container stays sorted while the tail is cut off.
    const double last = count > 0 ? x[count - 1] : 0.0;
    for (; it != data->end(); ++it) it->key = last + 1e9;
    data->removeAfter(last);
  }
  for (int i = held; i < count; ++i) data->add(QCPGraphData(x[i], y[i]));
}

// Tick labels of a time axis that ends at 0 (now): the seconds, or minutes and seconds, before
// now, without a minus sign.
class TimeBeforeNow : public QCPAxisTickerTime {
 protected:
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                       int precision) override {
    return QCPAxisTickerTime::getTickLabel(tick < 0 ? -tick : 0.0, locale, formatChar,
                                           precision);
  }
};

}  // namespace

namespace {

// The time axis names what it counts back from, and its unit: seconds, or minutes and seconds
// for a span longer than a minute.
void labelTimeAxis(QCustomPlot* plot, double seconds) {
  const QString base = plot->property("xLabel").toString();
  plot->xAxis->setLabel(base + (seconds > 60 ? QStringLiteral(" (min:s)") : QStringLiteral(" (s)")));
}

}  // namespace

int SetStripChartSpan(int p, int id, double seconds) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot || !(seconds > 0)) return -1;
  GraphState& s = stateOf(plot);
  auto ticker = qSharedPointerDynamicCast<TimeBeforeNow>(plot->xAxis->ticker());
  if (!ticker) {
    ticker = QSharedPointer<TimeBeforeNow>(new TimeBeforeNow);
    plot->xAxis->setTicker(ticker);
  }
  const bool minutes = seconds > 60;
  ticker->setTimeFormat(minutes ? QStringLiteral("%m:%s") : QStringLiteral("%s"));
  ticker->setFieldWidth(QCPAxisTickerTime::tuSeconds, minutes ? 2 : 1);
  ticker->setFieldWidth(QCPAxisTickerTime::tuMinutes, 1);
  labelTimeAxis(plot, seconds);
  s.autoX = QCPRange(-seconds, 0);
  s.autoXSet = true;
  if (!s.userView) plot->xAxis->setRange(s.autoX);
  queueReplot(plot, kEverything);
  return 0;
}

int PlotStripTraces(int p, int id, const StripTrace* traces, int count, StripTrace dots) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot || count < 0 || (count > 0 && !traces)) return -1;
  GraphState& s = stateOf(plot);
  if (s.paused) return 0;  // what is shown stays; the caller's next call after resume catches up
  while (static_cast<int>(s.traces.size()) < count) addTrace(plot, s);
  for (int t = 0; t < count; ++t) fillGraph(s.traces[t], traces[t].x, traces[t].y, traces[t].count);
  if (s.outOfBand) fillGraph(s.outOfBand, dots.x, dots.y, dots.count);
  ++s.draws;
  // The axis stays put and the points move, so only the data are redrawn.
  queueReplot(plot, kDataLayer);
  return 0;
}

int SetTraceAttribute(int p, int id, int trace, int attribute, int value) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot || attribute != ATTR_TRACE_COLOR || trace < 1) return -1;
  GraphState& s = stateOf(plot);
  while (static_cast<int>(s.traces.size()) < trace) addTrace(plot, s);
  const QColor colour = lineColour(value, plot);
  if (s.traces[trace - 1]->pen().color() != colour) {
    s.traces[trace - 1]->setPen(QPen(colour));
    // The legend shows the new colour too.
    queueReplot(plot, kEverything);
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

int SetStripChartDots(int p, int id, const char* name) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot || !name) return -1;
  GraphState& s = stateOf(plot);
  if (!s.outOfBand) {
    s.outOfBand = plot->addGraph();
    s.outOfBand->setAntialiased(false);
    s.outOfBand->setLineStyle(QCPGraph::lsNone);
    // Magenta: apart from the red value, the blue output and the green limits, on a light and
    // a dark background alike.
    const bool dark = plot->palette().color(QPalette::Base).lightness() < 128;
    const QColor colour = dark ? QColor(0xFF, 0x66, 0xFF) : QColor(0xC0, 0x00, 0xC0);
    s.outOfBand->setPen(QPen(colour));
    s.outOfBand->setScatterStyle(dotStyle(colour, 5));
  }
  s.outOfBand->setName(QString::fromUtf8(name));
  if (!plot->legend->hasItemWithPlottable(s.outOfBand)) s.outOfBand->addToLegend();
  plot->legend->setVisible(true);
  queueReplot(plot, kEverything);
  return 0;
}

}  // namespace widgets_ui

namespace {

// A legend below the plot gets as many names to a row as fit its width, each column as wide as
// the widest name, so that no name is cut off at either side however narrow the plot is.
void fitLegend(QCustomPlot* plot) {
  QCPLegend* legend = plot->legend;
  if (!plot->property("legendBelow").toBool()) return;
  // Cells of a wrapped row may be empty.
  int widest = 1, names = 0;
  for (int i = 0; i < legend->itemCount(); ++i) {
    QCPAbstractLegendItem* item = legend->item(i);
    if (!item) continue;
    ++names;
    item->setFont(legend->font());
    widest = std::max(widest, item->minimumOuterSizeHint().width());
  }
  if (names == 0) return;
  const QMargins m = legend->margins();
  const int room = plot->width() - m.left() - m.right();
  const int spacing = legend->columnSpacing();
  const int perRow =
      std::clamp((room + spacing) / (widest + spacing), 1, names);
  if (legend->wrap() == perRow) return;
  legend->setWrap(perRow);
  legend->setFillOrder(QCPLegend::foColumnsFirst, true);
}

class LegendFitter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize)
      if (auto* plot = qobject_cast<QCustomPlot*>(watched)) fitLegend(plot);
    return false;
  }
};

}  // namespace
namespace widgets_ui {

int PlaceLegendBelow(int p, int id) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return -1;
  if (plot->axisRect()->insetLayout()->take(plot->legend)) {
    plot->plotLayout()->addElement(plot->plotLayout()->rowCount(), 0, plot->legend);
    plot->plotLayout()->setRowStretchFactor(plot->plotLayout()->rowCount() - 1, 0.001);
    plot->legend->setMargins(QMargins(4, 2, 4, 2));
    // The size of the axis labels; no frame, which would be cut at the plot's right edge.
    plot->legend->setFont(plot->xAxis->labelFont());
    plot->setProperty("legendBelow", true);
    plot->setProperty("legendPlaced", true);
    plot->legend->setBorderPen(Qt::NoPen);
    plot->installEventFilter(new LegendFitter(plot));
  }
  fitLegend(plot);
  queueReplot(plot, kEverything);
  return 0;
}

int PlaceLegendBeside(int p, int id) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return -1;
  if (plot->axisRect()->insetLayout()->take(plot->legend)) {
    plot->plotLayout()->addElement(0, plot->plotLayout()->columnCount(), plot->legend);
    plot->plotLayout()->setColumnStretchFactor(plot->plotLayout()->columnCount() - 1, 0.001);
    plot->legend->setMargins(QMargins(4, 0, 4, 0));
    plot->legend->setRowSpacing(0);
    plot->legend->setFont(plot->xAxis->labelFont());
    for (int i = 0; i < plot->legend->itemCount(); ++i)
      if (QCPAbstractLegendItem* item = plot->legend->item(i)) item->setFont(plot->legend->font());
    plot->legend->setBorderPen(Qt::NoPen);
    plot->setProperty("legendPlaced", true);
    // One column, from the top.
    plot->legend->setFillOrder(QCPLegend::foRowsFirst, true);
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

int SetStripChartNote(int p, int id, const char* timeAxis, const char* note) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return -1;
  GraphState& s = stateOf(plot);
  // The layout's name of the axis is kept aside the first time, to go back to.
  if (!plot->property("layoutXLabel").isValid())
    plot->setProperty("layoutXLabel", plot->property("xLabel"));
  const QString axis = QString::fromUtf8(timeAxis ? timeAxis : "");
  plot->setProperty("xLabel", axis.isEmpty() ? plot->property("layoutXLabel") : QVariant(axis));
  labelTimeAxis(plot, s.autoXSet ? s.autoX.size() : 0.0);
  const QString text = QString::fromUtf8(note ? note : "");
  if (!s.note && !text.isEmpty()) {
    s.note = new QCPItemText(plot);
    s.note->setClipToAxisRect(true);
    s.note->position->setType(QCPItemPosition::ptAxisRectRatio);
    s.note->position->setCoords(0.5, 0.08);
    s.note->setPositionAlignment(Qt::AlignHCenter | Qt::AlignTop);
    s.note->setPadding(QMargins(6, 3, 6, 3));
    s.note->setBrush(plot->palette().color(QPalette::Base));
    s.note->setPen(QPen(plot->palette().color(QPalette::Text)));
    s.note->setColor(plot->palette().color(QPalette::Text));
  }
  if (s.note) {
    s.note->setText(text);
    s.note->setVisible(!text.isEmpty());
  }
  queueReplot(plot, kEverything);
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

long StripChartDraws(int p, int id) {
  QCustomPlot* plot = plotOf(p, id);
  return plot ? stateOf(plot).draws : -1;
}

int GraphPlotCount(int p, int id) {
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return -1;
  const GraphState& s = stateOf(plot);
  return s.graphsUsed + s.rectsUsed;
}

namespace {

// Title and note above a graph: a bold line and a plain one, in points, so that the page
// shows them at the size the picture on screen does.
constexpr int kCaptionHeight = 44;

void paintCaption(QPainter& painter, const QRectF& area, const QString& title,
                  const QString& note, const QColor& text) {
  painter.setPen(text);
  QFont bold = QApplication::font();
  bold.setBold(true);
  bold.setPointSizeF(12);
  painter.setFont(bold);
  const QRectF top(area.left(), area.top(), area.width(), area.height() / 2);
  painter.drawText(top, Qt::AlignLeft | Qt::AlignVCenter, title);
  QFont plain = QApplication::font();
  plain.setPointSizeF(9);
  painter.setFont(plain);
  painter.drawText(top.translated(0, area.height() / 2), Qt::AlignLeft | Qt::AlignVCenter, note);
}

// The picture as the graph shows it on screen, the caption above it.
QImage captionedPicture(QCustomPlot* plot, const QString& title, const QString& note) {
  const int width = plot->width(), height = plot->height();
  QImage image(width, height + kCaptionHeight, QImage::Format_RGB32);
  image.fill(plot->palette().color(QPalette::Base));
  QPainter painter(&image);
  paintCaption(painter, QRectF(8, 0, width - 16, kCaptionHeight), title, note,
               plot->palette().color(QPalette::Text));
  painter.drawPixmap(0, kCaptionHeight, plot->toPixmap(width, height, 1.0));
  return image;
}

// One A4 landscape page: the caption, and under it the graph drawn as vectors over the rest of
// the page. The page is laid out at the screen's resolution, the one QCustomPlot measures its
// texts at: a tick label or a legend entry is then as large on paper as its point size says,
// and the space the layout gives it fits it. No scaling of the painter, which would enlarge the
// fonts a second time.
bool paintGraphPage(QCustomPlot* plot, QPdfWriter& writer, const QString& title,
                    const QString& note) {
  int dpi = 96;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    dpi = std::max(72, qRound(screen->logicalDotsPerInch()));
  writer.setResolution(dpi);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(QPageLayout::Landscape);
  writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
  writer.setTitle(title);
  writer.setCreator(QStringLiteral("ORVEX-Zevor"));
  QCPPainter painter;
  if (!painter.begin(&writer)) return false;
  const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
  const int caption = kCaptionHeight * dpi / 96;
  paintCaption(painter, QRectF(0, 0, page.width(), caption), title, note, Qt::black);
  painter.translate(0, caption);
  plot->toPainter(&painter, page.width(), std::max(1, page.height() - caption));
  return painter.end();
}

}  // namespace

namespace widgets_ui {

int SaveGraphImage(int p, int id, const char* path, const char* title, const char* note,
                   char* reason, int reasonSize) {
  auto failed = [&](const std::string& why) {
    if (reason && reasonSize > 0)
      std::snprintf(reason, static_cast<size_t>(reasonSize), "%s", why.c_str());
    return -1;
  };
  QCustomPlot* plot = plotOf(p, id);
  if (!plot) return failed("no such graph");
  if (!path) return failed(fileout::ReasonOf(EINVAL));
  const QString heading = QString::fromUtf8(title ? title : "");
  const QString line = QString::fromUtf8(note ? note : "");
  // The whole picture is made in memory first, so the file receives it whole or not at all.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (QString::fromUtf8(path).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
    bool painted = false;
    {
      QPdfWriter writer(&buffer);  // the page is finished when the writer goes
      painted = paintGraphPage(plot, writer, heading, line);
    }
    if (!painted || bytes.isEmpty()) return failed("the PDF could not be made");
  } else {
    QImage image = captionedPicture(plot, heading, line);
    // As the graph's own PNG export marks it: 96 dots per inch.
    const int dotsPerMeter = qRound(96 / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    if (image.isNull() || !image.save(&buffer, "PNG")) return failed("the PNG could not be made");
  }
  std::string why;
  if (!fileout::WriteWholeFile(path, bytes.toStdString(), &why)) return failed(why);
  return 0;
}

}  // namespace widgets_ui
