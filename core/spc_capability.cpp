/*
 * Computes Cp/Cpk and Pp/Ppk for a time window of minute subgroups; CapabilityByHour and
 * CapabilityByShift cut a stretch into windows and call CapabilityOf on each.
 */
#include "core/spc_capability.h"

#include <algorithm>
#include <cmath>

namespace spc {

Capability CapabilityOf(const std::vector<Subgroup>& subgroups, ChartKind kind, int64_t from,
                        int64_t to) {
  Capability c;
  c.from = from;
  c.to = to;
  c.sigmaWithinName = SigmaName(kind);
  std::vector<const Subgroup*> inside;
  double sum = 0;
  bool changed = false;
  for (const Subgroup& g : subgroups) {
    if (g.start() < from || g.start() >= to) continue;
    // Every minute is compared with the first one inside, so any differing set point or tolerance
    // rules out one pair of limits.
    if (!inside.empty() && (g.setPoint != inside.front()->setPoint ||
                            g.tolerance != inside.front()->tolerance))
      changed = true;
    changed = changed || g.limitsChanged;
    inside.push_back(&g);
    sum += g.sum;
    c.n += g.n;
  }
  c.minutes = static_cast<int>(inside.size());
  if (inside.empty()) {
    c.none = "no replies";
    return c;
  }
  c.mean = sum / static_cast<double>(c.n);
  if (changed) {
    c.none = "set point or tolerance changed";
    return c;
  }
  c.limitsKnown = true;
  c.lsl = static_cast<double>(inside.front()->setPoint) - inside.front()->tolerance;
  c.usl = static_cast<double>(inside.front()->setPoint) + inside.front()->tolerance;

  int used = 0;
  c.sigmaWithin = WithinSigma(inside, kind, &used);
  // Overall: the squares about each minute's own mean, plus each minute's mean about the
  // stretch's (summing deviations keeps the digits a raw sum of squares over a shift of
  // replies would lose).
  double squares = 0;
  for (const Subgroup* g : inside) {
    // The minute's squared deviations about its own mean; for example values 1 and 3 give 10 - 4 x
    // 2 = 2. It is clamped at 0 against rounding.
    squares += std::max(0.0, g->sumSquares - g->sum * g->mean);
    squares += static_cast<double>(g->n) * (g->mean - c.mean) * (g->mean - c.mean);
  }
  if (c.n >= 2) c.sigmaOverall = std::sqrt(squares / static_cast<double>(c.n - 1));

  // Only minutes that WithinSigma could use count here, so a stretch of one-reply minutes gets its
  // mean and sigma overall but no index.
  if (used < kMinCapabilityMinutes) {
    c.none = "fewer than " + std::to_string(kMinCapabilityMinutes) + " minutes";
    return c;
  }
  const double width = c.usl - c.lsl;
  // Example: set point 100 and tolerance 6 give LSL 94, USL 106 and width 12; with sigma 1, Cp =
  // 12 / 6 = 2, and a mean of 103 gives Cpk = 3 / 3 = 1.
  const double nearer = std::min(c.usl - c.mean, c.mean - c.lsl);
  if (c.sigmaWithin > 0) {
    c.withinValid = true;
    c.cp = width / (6 * c.sigmaWithin);
    c.cpk = nearer / (3 * c.sigmaWithin);
  }
  if (c.sigmaOverall > 0) {
    c.overallValid = true;
    c.pp = width / (6 * c.sigmaOverall);
    c.ppk = nearer / (3 * c.sigmaOverall);
  }
  if (!c.withinValid || !c.overallValid) c.none = "no spread";
  return c;
}

std::vector<Capability> CapabilityByHour(const std::vector<Subgroup>& subgroups, ChartKind kind,
                                         int64_t from, int64_t to) {
  std::vector<Capability> hours;
  // From 0 to 9000 this gives [0, 3600), [3600, 7200) and [7200, 9000).
  for (int64_t start = from; start < to; start += 3600)
    hours.push_back(CapabilityOf(subgroups, kind, start, std::min(to, start + 3600)));
  return hours;
}

std::vector<Capability> CapabilityByShift(const std::vector<Subgroup>& subgroups, ChartKind kind,
                                          int64_t from, int64_t to, const ShiftTable& shifts,
                                          int utcOffset) {
  std::vector<Capability> out;
  if (shifts.starts.empty()) return out;
  for (int64_t start = from; start < to;) {
    const ShiftSpan span = ShiftAt(shifts, start, utcOffset);
    const int64_t end = std::min(to, span.end);
    out.push_back(CapabilityOf(subgroups, kind, start, end));
    out.back().name = ShiftName(span.index);
    // Each entry begins where the previous one ended, clipped to `to`.
    start = end;
  }
  return out;
}

}  // namespace spc
