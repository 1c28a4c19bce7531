// The Western Electric rules over the series of minute means. Pure. Each point is taken in
// units of its own sigma of the mean (z = (mean - centre) / (sigma / sqrt(n))), so minutes of
// unequal size are judged alike:
//  1) one point beyond 3 sigma;
//  2) two of three successive points beyond 2 sigma on the same side;
//  3) four of five successive points beyond 1 sigma on the same side;
//  4) eight successive points on the same side of the centre line.
// "Beyond" is strictly beyond; a point on the centre line ends a run of rule 4. A violation is
// named at the point that completes the pattern, and that point is itself one of the points
// beyond (a pattern still in force is named again at every further point that keeps it).
// Successive means successive subgroups on the chart: a stretch without replies does not
// break a run.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/spc_limits.h"
#include "core/spc_subgroups.h"

namespace spc {

enum class Side { Above, Below };

struct Violation {
  int rule = 0;        // 1..4
  int64_t minute = 0;  // of the subgroup that completes the pattern (floor(second / 60))
  Side side = Side::Above;
  double mean = 0;     // that subgroup's mean, px
  double z = 0;        // its distance from the centre line in its sigma of the mean
};

// "one point beyond 3 sigma" ...
const char* RuleText(int rule);
// "above" / "below"
const char* SideText(Side side);

// Takes the points one at a time (the online monitor) and names what each completes.
class RuleChecker {
 public:
  // The violations the point completes, in rule order.
  std::vector<Violation> add(int64_t minute, double mean, double z);
  void reset() { m_recent.clear(); }

 private:
  std::deque<double> m_recent;  // z of the newest points, newest last; at most 8
};

// Every violation of the subgroups' means against `limits`, in time order.
std::vector<Violation> CheckRules(const std::vector<Subgroup>& subgroups, const Limits& limits);

// One line for an event or an alarm: "rule 1 above at 2026-12-17 16:00 (UTC+01:00): one point
// beyond 3 sigma; minute mean 502.78 px, +14.2 sigma of the mean".
std::string DescribeViolation(const Violation& v, int utcOffset);

// The point's z against the limits for its size; 0 when the limits have no sigma.
double ZOf(const Subgroup& g, const Limits& limits);

}  // namespace spc
