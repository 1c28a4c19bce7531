/*
 * Draws the two control charts of a shift report into a QCustomPlot: the minute means with their
 * centre line, per-size limits and marked rule violations, and the minute spreads with their
 * limits. Both begin with styleAxes, which sets the fonts, a local-time x axis over the whole
 * report and a legend row under the plot. They then gather their lines in one pass over the
 * subgroups through Series, which breaks a line wherever minutes are missing. Graphs are added in
 * drawing order, so later ones such as the red rings lie on top, and fitValues sets the padded y
 * range last.
 */
#include "report/report_charts.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace report {

namespace {

// A NaN value makes QCustomPlot break the graph's line at that key instead of joining the points
// on either side.
constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

// The plot's fonts at their point sizes: tick labels 8 pt, axis titles and legend 9 pt.
void styleAxes(QCustomPlot* plot, const spc::ShiftReport& r, const QString& yTitle) {
  QFont ticks = QApplication::font();
  ticks.setPointSizeF(8);
  QFont titles = QApplication::font();
  titles.setPointSizeF(9);
  for (QCPAxis* axis : {plot->xAxis, plot->yAxis}) {
    axis->setTickLabelFont(ticks);
    axis->setLabelFont(titles);
  }
  QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
  // The keys are already local (UTC + offset), so the ticker shows them as UTC.
  ticker->setDateTimeSpec(Qt::UTC);
  ticker->setDateTimeFormat(QStringLiteral("hh:mm"));
  plot->xAxis->setTicker(ticker);
  plot->xAxis->setLabel(QStringLiteral("Local time (%1)")
                            .arg(QString::fromStdString(spc::OffsetText(r.utcOffset))));
  // The x range spans the whole report in local seconds, so minutes without replies at either end
  // still take their room.
  plot->xAxis->setRange(double(r.from + r.utcOffset), double(r.to + r.utcOffset));
  plot->yAxis->setLabel(yTitle);
  plot->legend->setFont(titles);
  plot->legend->setVisible(true);
  plot->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  plot->legend->setWrap(4);
  // The legend in a row of its own under the chart, where it covers no point.
  plot->axisRect()->insetLayout()->take(plot->legend);
  // The plot layout's row 0 holds the axis rect, so row 1 puts the legend beneath it; the tiny
  // stretch factor leaves nearly all spare height to the chart.
  plot->plotLayout()->addElement(1, 0, plot->legend);
  plot->plotLayout()->setRowStretchFactor(1, 0.001);
  plot->legend->setBorderPen(Qt::NoPen);
  plot->legend->setMargins(QMargins(0, 2, 0, 0));
  // Short samples leave the names their room: four entries fit across the page.
  plot->legend->setIconSize(22, 10);
}

// Middle of the minute, local.
double keyOf(const spc::Subgroup& g, const spc::ShiftReport& r) {
  // The key is the subgroup's start second plus 30 and the offset; a minute starting at 3600 with
  // an offset of 7200 lands at 10830.
  return double(g.start() + 30 + r.utcOffset);
}

// A line per series that breaks where minutes without replies lie between two points.
struct Series {
  QVector<double> keys, values;
  // For keys 100 and then 220 after a gap, a NaN point goes in at 160 first. A gap flag on the
  // very first point adds nothing, since there is nothing to break from.
  void add(double key, double value, bool afterGap) {
    if (afterGap && !keys.isEmpty()) {
      keys.push_back((keys.back() + key) / 2);
      values.push_back(kGap);
    }
    keys.push_back(key);
    values.push_back(value);
  }
};

// Adaptive sampling is off so every point and every NaN break is drawn. The data is passed as
// already sorted, so keys must ascend in the order they were added.
QCPGraph* addGraph(QCustomPlot* plot, const QString& name, const Series& s, const QPen& pen,
                   QCPGraph::LineStyle line, QCPScatterStyle scatter = QCPScatterStyle()) {
  QCPGraph* g = plot->addGraph();
  g->setName(name);
  g->setPen(pen);
  g->setLineStyle(line);
  g->setScatterStyle(scatter);
  g->setAdaptiveSampling(false);
  g->setData(s.keys, s.values, true);
  return g;
}

// Equal bounds, or a NaN one, are first widened by 1 each way; then 8 % of the span pads both
// ends. For example, 10 to 20 becomes 9.2 to 20.8, and 5 to 5 becomes 3.84 to 6.16.
void fitValues(QCustomPlot* plot, double low, double high) {
  if (!(high > low)) {
    low -= 1;
    high += 1;
  }
  const double pad = 0.08 * (high - low);
  plot->yAxis->setRange(low - pad, high + pad);
}

const QColor kPoints(30, 60, 150), kLimits(200, 40, 40), kCentre(20, 130, 60),
    kOut(220, 0, 0);

}  // namespace

void DrawMeanChart(QCustomPlot* plot, const spc::ShiftReport& r) {
  styleAxes(plot, r, QStringLiteral("Minute mean (px)"));
  Series means, upper, lower, centre, marked;
  // The range starts at the centre, so the centre line is always inside it, even with no
  // subgroups.
  double low = r.limits.centre, high = r.limits.centre;
  std::map<int64_t, std::string> rulesAt;  // minute -> "1,4"
  for (const spc::Violation& v : r.violations) {
    // Rule numbers are collected per minute without repeats; rules 1, 4 and 1 at one minute give
    // "1,4".
    std::string& s = rulesAt[v.minute];
    if (s.find(char('0' + v.rule)) == std::string::npos)
      s += (s.empty() ? "" : ",") + std::to_string(v.rule);
  }
  int64_t previous = 0;
  for (size_t i = 0; i < r.subgroups.size(); ++i) {
    const spc::Subgroup& g = r.subgroups[i];
    // Limits depend on how many replies the minute had, which is why the limit lines are drawn as
    // steps.
    const spc::PointLimits p = spc::LimitsAt(r.limits, g.n);
    // A gap is counted only when the minute number jumps by more than one. For example, minute 12
    // after 10 breaks the lines, while the first subgroup never does.
    const bool gap = i > 0 && g.minute > previous + 1;
    const double key = keyOf(g, r);
    means.add(key, g.mean, gap);
    upper.add(key, p.upper, gap);
    lower.add(key, p.lower, gap);
    if (rulesAt.count(g.minute)) {
      // Marked points bypass Series because their graph draws no line and needs no breaks.
      marked.keys.push_back(key);
      marked.values.push_back(g.mean);
    }
    low = std::min({low, g.mean, p.lower});
    high = std::max({high, g.mean, p.upper});
    previous = g.minute;
  }
  // The centre line is just two points, at the report's start and end in local time.
  centre.add(double(r.from + r.utcOffset), r.limits.centre, false);
  centre.add(double(r.to + r.utcOffset), r.limits.centre, false);
  QPen limitPen(kLimits, 1, Qt::DashLine);
  addGraph(plot, QStringLiteral("Centre %1 px").arg(r.limits.centre, 0, 'f', 2), centre,
           QPen(kCentre, 1), QCPGraph::lsLine);
  addGraph(plot, QStringLiteral("Limits, 3 sigma"), upper, limitPen, QCPGraph::lsStepCenter);
  // The lower limit shares the upper one's pen and drops out of the legend, so a single entry
  // names both dashed lines.
  addGraph(plot, QString(), lower, limitPen, QCPGraph::lsStepCenter)->removeFromLegend();
  addGraph(plot, QStringLiteral("Minute mean"), means, QPen(kPoints, 1), QCPGraph::lsLine,
           QCPScatterStyle(QCPScatterStyle::ssDisc, kPoints, kPoints, 3));
  // The marked points alone, drawn as rings without a line.
  const bool numbered = rulesAt.size() <= 40;
  addGraph(plot, numbered ? QStringLiteral("Rule violation, rule no.") : QStringLiteral("Rule violation"), marked, QPen(kOut, 1.5),
           QCPGraph::lsNone, QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(kOut, 1.5), Qt::NoBrush, 9));
  // The rule numbers beside the marks while they stay readable.
  if (numbered) {
    QFont small = QApplication::font();
    small.setPointSizeF(7);
    // The loop walks the subgroups rather than rulesAt, because only a subgroup supplies the key
    // and mean a label sits at.
    for (const spc::Subgroup& g : r.subgroups) {
      auto it = rulesAt.find(g.minute);
      if (it == rulesAt.end()) continue;
      auto* label = new QCPItemText(plot);
      label->setClipToAxisRect(true);
      label->position->setCoords(keyOf(g, r), g.mean);
      // The labels point away from the centre: above points at or over it, and below the others.
      label->setPositionAlignment(g.mean >= r.limits.centre ? (Qt::AlignHCenter | Qt::AlignBottom)
                                                            : (Qt::AlignHCenter | Qt::AlignTop));
      label->setPadding(QMargins(0, 6, 0, 6));
      label->setFont(small);
      label->setColor(kOut);
      label->setText(QString::fromStdString(it->second));
    }
    // Room above and below for the numbers.
    const double pad = 0.06 * (high - low);
    high += pad;
    low -= pad;
  }
  fitValues(plot, low, high);
}

void DrawSpreadChart(QCustomPlot* plot, const spc::ShiftReport& r) {
  const bool range = r.limits.kind == spc::ChartKind::MeanRange;
  styleAxes(plot, r, range ? QStringLiteral("Range R (px)") : QStringLiteral("Std. dev. s (px)"));
  Series spread, upper, lower, centre, out;
  // The range starts at 0 because a spread cannot be negative.
  double low = 0, high = 0;
  int64_t previous = 0;
  bool first = true;
  for (const spc::Subgroup& g : r.subgroups) {
    // A skipped minute still counts toward the gap, since previous only moves on drawn subgroups;
    // first replaces an index check because the first drawn subgroup need not be at index 0.
    if (g.n < 2) continue;  // one reply has no spread
    const spc::PointLimits p = spc::LimitsAt(r.limits, g.n);
    const bool gap = !first && g.minute > previous + 1;
    const double key = keyOf(g, r), value = spc::SpreadOf(g, r.limits.kind);
    spread.add(key, value, gap);
    // The limit and centre lines get points only at minutes whose spread is judged, while the
    // spread itself is plotted at every minute.
    if (p.spreadJudged) {
      upper.add(key, p.spreadUpper, gap);
      lower.add(key, p.spreadLower, gap);
      centre.add(key, p.spreadCentre, gap);
      if (value > p.spreadUpper || value < p.spreadLower) {
        out.keys.push_back(key);
        out.values.push_back(value);
      }
      // The upper limit raises the range only where it exists, so an unjudged minute cannot
      // stretch the scale.
      high = std::max(high, p.spreadUpper);
    }
    high = std::max(high, value);
    previous = g.minute;
    first = false;
  }
  addGraph(plot, QStringLiteral("Centre line"), centre, QPen(kCentre, 1), QCPGraph::lsStepCenter);
  addGraph(plot, QStringLiteral("Limits"), upper, QPen(kLimits, 1, Qt::DashLine),
           QCPGraph::lsStepCenter);
  addGraph(plot, QString(), lower, QPen(kLimits, 1, Qt::DashLine), QCPGraph::lsStepCenter)
      ->removeFromLegend();
  addGraph(plot, range ? QStringLiteral("Minute range") : QStringLiteral("Minute s"), spread,
           QPen(kPoints, 1), QCPGraph::lsLine,
           QCPScatterStyle(QCPScatterStyle::ssDisc, kPoints, kPoints, 3));
  addGraph(plot, QStringLiteral("Beyond its limits"), out, QPen(kOut, 1.5), QCPGraph::lsNone,
           QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(kOut, 1.5), Qt::NoBrush, 9));
  // A spread is never below 0: an empty chart shows 0 to 1 px rather than a negative scale.
  fitValues(plot, low, high > 0 ? high : 1.0);
  // fitValues pads below the low end; with a high of 2 the lower bound would be -0.16, and this
  // puts it back at 0.
  plot->yAxis->setRangeLower(0);
}

}  // namespace report
