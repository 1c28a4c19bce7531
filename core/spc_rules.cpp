/*
 * Judges minute means by their z, the distance from the centre in sigmas of the mean; RuleChecker
 * keeps the last eight z values and names each rule the newest point completes, and CheckRules
 * runs one checker over a whole stretch.
 */
#include "core/spc_rules.h"

#include <cstdio>

#include "core/spc_shifts.h"

namespace spc {

const char* RuleText(int rule) {
  switch (rule) {
    case 1: return "one point beyond 3 sigma";
    case 2: return "two of three successive points beyond 2 sigma on the same side";
    case 3: return "four of five successive points beyond 1 sigma on the same side";
    case 4: return "eight successive points on the same side of the centre line";
    default: return "unknown rule";
  }
}

const char* SideText(Side side) { return side == Side::Above ? "above" : "below"; }

namespace {

// How many of the newest `window` points lie beyond `zone` sigma on `side`.
int countBeyond(const std::deque<double>& z, size_t window, double zone, Side side) {
  int count = 0;
  const size_t first = z.size() > window ? z.size() - window : 0;
  for (size_t i = first; i < z.size(); ++i)
    if (side == Side::Above ? z[i] > zone : z[i] < -zone) ++count;
  return count;
}

}  // namespace

std::vector<Violation> RuleChecker::add(int64_t minute, double mean, double z) {
  m_recent.push_back(z);
  // Eight is the longest window, the one of rule 4.
  if (m_recent.size() > 8) m_recent.pop_front();
  std::vector<Violation> found;
  // A zero z is still kept, so it breaks a run of rule 4 and takes a place in the windows of rules
  // 2 and 3.
  if (z == 0) return found;  // on the centre line: beyond nothing, on no side
  const Side side = z > 0 ? Side::Above : Side::Below;
  const double beyond = side == Side::Above ? z : -z;
  auto name = [&](int rule) { found.push_back({rule, minute, side, mean, z}); };
  if (beyond > 3) name(1);
  // The window includes the new point; for example z values 2.5, 0.4, 2.1 fire rule 2 on the third
  // point.
  if (beyond > 2 && countBeyond(m_recent, 3, 2, side) >= 2) name(2);
  if (beyond > 1 && countBeyond(m_recent, 5, 1, side) >= 4) name(3);
  if (m_recent.size() >= 8 && countBeyond(m_recent, 8, 0, side) == 8) name(4);
  return found;
}

std::string DescribeViolation(const Violation& v, int utcOffset) {
  char figures[96];
  std::snprintf(figures, sizeof figures, "; minute mean %.2f px, %+.1f sigma of the mean", v.mean, v.z);
  return "rule " + std::to_string(v.rule) + " " + SideText(v.side) + " at " +
         LocalDateTime(v.minute * 60, utcOffset) + " (" + OffsetText(utcOffset) + "): " +
         RuleText(v.rule) + figures;
}

double ZOf(const Subgroup& g, const Limits& limits) {
  const PointLimits p = LimitsAt(limits, g.n);
  // A zero sigma of the mean (no replies, or a sigma of zero) gives z = 0, which raises no rule.
  return p.sigmaOfMean > 0 ? (g.mean - p.centre) / p.sigmaOfMean : 0.0;
}

std::vector<Violation> CheckRules(const std::vector<Subgroup>& subgroups, const Limits& limits) {
  std::vector<Violation> all;
  // A fresh checker, so the runs start at the first subgroup given.
  RuleChecker checker;
  for (const Subgroup& g : subgroups) {
    const std::vector<Violation> v = checker.add(g.minute, g.mean, ZOf(g, limits));
    all.insert(all.end(), v.begin(), v.end());
  }
  return all;
}

}  // namespace spc
