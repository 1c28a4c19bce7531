/*
 * Turns a range's minute subgroups and, when there is one, its shift report into the compact JSON
 * answer for /api/spc. Spc() gives per-minute columns for the newest kMostMinutesShown minutes. It
 * then adds the chart kind, the baseline, the newest violations and the capability of the whole
 * range and of each hour. Without a report the same keys are present but null or empty.
 * capabilityJson() renders one Capability, leaving null each index whose sigma is not valid.
 */
#include "web/spc_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace webjson {

namespace {

// Rounds to steps of 1/scale: 1.23456 at the default scale gives 1.235.
QJsonValue rounded(double v, double scale = 1000) { return std::round(v * scale) / scale; }
// JSON numbers are doubles, which hold whole seconds exactly up to 2^53.
QJsonValue seconds(int64_t s) { return static_cast<double>(s); }

QJsonObject capabilityJson(const spc::Capability& c) {
  // Cp and Cpk follow the validity of the within sigma; Pp and Ppk follow that of the overall
  // sigma.
  auto index = [](bool valid, double v) { return valid ? rounded(v) : QJsonValue(); };
  return QJsonObject{
      {"from", seconds(c.from)},
      {"to", seconds(c.to)},
      {"minutes", c.minutes},
      {"replies", static_cast<double>(c.n)},
      {"mean_px", c.n > 0 ? rounded(c.mean) : QJsonValue()},
      {"lsl_px", c.limitsKnown ? QJsonValue(c.lsl) : QJsonValue()},
      {"usl_px", c.limitsKnown ? QJsonValue(c.usl) : QJsonValue()},
      {"sigma_within_name", QString::fromLatin1(c.sigmaWithinName)},
      {"sigma_within_px", index(c.withinValid, c.sigmaWithin)},
      {"sigma_overall_px", index(c.overallValid, c.sigmaOverall)},
      {"cp", index(c.withinValid, c.cp)},
      {"cpk", index(c.withinValid, c.cpk)},
      {"pp", index(c.overallValid, c.pp)},
      {"ppk", index(c.overallValid, c.ppk)},
      {"reason", c.none.empty() ? QJsonValue() : QString::fromStdString(c.none)}};
}

}  // namespace

QByteArray Spc(int64_t from, int64_t to, const std::vector<spc::Subgroup>& subgroups,
               const spc::ShiftReport* report, const std::string& reason) {
  // With a report, the report's own subgroups are charted rather than the ones passed in.
  const std::vector<spc::Subgroup>& all = report ? report->subgroups : subgroups;
  // Only the newest minutes are charted: of 2000, first is 560, so minutes 560 to 1999 are shown
  // while minutes_total still says 2000.
  const size_t first = all.size() > kMostMinutesShown ? all.size() - kMostMinutesShown : 0;
  // Without a report the kind is only a placeholder, since every spread is then null.
  const spc::ChartKind kind = report ? report->limits.kind : spc::ChartKind::MeanStdDev;

  // Columns, as the chart takes them; a limit is null where the minute has none to judge by.
  QJsonArray start, n, mean, spread, centre, lcl, ucl;
  for (size_t k = first; k < all.size(); ++k) {
    const spc::Subgroup& g = all[k];
    start.append(seconds(g.start()));
    n.append(static_cast<double>(g.n));
    mean.append(rounded(g.mean));
    if (!report) {
      spread.append(QJsonValue());
      centre.append(QJsonValue());
      lcl.append(QJsonValue());
      ucl.append(QJsonValue());
      continue;
    }
    // A single reply has no spread, so a minute with fewer than two replies gets null.
    spread.append(g.n >= 2 ? rounded(spc::SpreadOf(g, kind)) : QJsonValue());
    // The limits are worked out for this minute's own reply count, so minutes of different sizes
    // get different limits.
    const spc::PointLimits p = spc::LimitsAt(report->limits, g.n);
    centre.append(rounded(p.centre));
    lcl.append(rounded(p.lower));
    ucl.append(rounded(p.upper));
  }
  QJsonObject o{{"from", seconds(from)},
                {"to", seconds(to)},
                {"subgroup_s", 60},
                {"available", report != nullptr},
                {"reason", report ? QJsonValue() : QString::fromStdString(reason)},
                {"minutes_total", static_cast<double>(all.size())},
                {"minutes_shown", start.size()},
                {"minute_start", start},
                {"replies", n},
                {"mean_px", mean},
                {"spread_px", spread},
                {"centre_px", centre},
                {"lcl_px", lcl},
                {"ucl_px", ucl}};
  // Here the same keys as in a full answer are given, each null or empty.
  if (!report) {
    o["chart"] = QJsonValue();
    o["baseline"] = QJsonValue();
    o["violations"] = QJsonArray();
    o["violations_truncated"] = false;
    o["whole"] = QJsonValue();
    o["hours"] = QJsonArray();
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
  }
  const spc::Limits& l = report->limits;
  o["chart"] = QString::fromLatin1(spc::ChartName(kind));
  // The sigma is kept to six decimals, finer than the three used for the other values.
  o["baseline"] = QJsonObject{{"from", seconds(l.from)},
                              {"to", seconds(l.to)},
                              {"minutes", l.minutes},
                              {"centre_px", rounded(l.centre)},
                              {"sigma_px", rounded(l.sigma, 1e6)},
                              {"sigma_name", QString::fromLatin1(spc::SigmaName(kind))},
                              {"typical_replies", static_cast<double>(l.nominalN)}};
  const std::vector<spc::Violation>& v = report->violations;
  // As with the minutes, only the newest kMostViolations are listed, and violations_truncated
  // tells whether older ones were left out.
  const size_t firstV = v.size() > kMostViolations ? v.size() - kMostViolations : 0;
  QJsonArray violations;
  // The minute is a count of minutes, so times 60 it gives the minute's start in seconds; z is
  // kept to two decimals.
  for (size_t k = firstV; k < v.size(); ++k)
    violations.append(QJsonObject{{"rule", v[k].rule},
                                  {"text", QString::fromLatin1(spc::RuleText(v[k].rule))},
                                  {"minute_start", seconds(v[k].minute * 60)},
                                  {"side", QString::fromLatin1(spc::SideText(v[k].side))},
                                  {"mean_px", rounded(v[k].mean)},
                                  {"z", rounded(v[k].z, 100)}});
  o["violations"] = violations;
  o["violations_truncated"] = firstV > 0;
  o["whole"] = capabilityJson(report->whole);
  QJsonArray hours;
  for (const spc::Capability& c : report->hours) hours.append(capabilityJson(c));
  o["hours"] = hours;
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace webjson
