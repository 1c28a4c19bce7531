/*
 * Turns minute subgroups into control limits: ComputeBaseline picks the chart kind from the median
 * minute size and estimates sigma with WithinSigma, and LimitsAt scales that one sigma to the
 * limits of a subgroup of any size.
 */
#include "core/spc_limits.h"

#include <algorithm>
#include <cmath>

#include "core/spc_constants.h"

namespace spc {

const char* ChartName(ChartKind kind) {
  return kind == ChartKind::MeanRange ? "X-bar/R" : "X-bar/s";
}
const char* SigmaName(ChartKind kind) {
  return kind == ChartKind::MeanRange ? "R-bar/d2" : "s-bar/c4";
}
double SpreadOf(const Subgroup& g, ChartKind kind) {
  return kind == ChartKind::MeanRange ? g.range : g.s;
}

double WithinSigma(const std::vector<const Subgroup*>& subgroups, ChartKind kind, int* used) {
  double total = 0;
  int count = 0;
  for (const Subgroup* g : subgroups) {
    if (g->n < 2) continue;
    if (kind == ChartKind::MeanRange) {
      // The size is capped so the cast to int cannot overflow; any n above 25 still finds no row,
      // and the minute is skipped.
      const RangeConstants k = RangeConstantsFor(static_cast<int>(std::min<long long>(g->n, 1000)));
      if (!k.known) continue;
      total += g->range / k.d2;
    } else {
      total += g->s / StdDevConstantsFor(static_cast<int>(std::min<long long>(g->n, 1 << 30))).c4;
    }
    ++count;
  }
  if (used) *used = count;
  // Unweighted: each usable minute counts once, whatever its number of replies.
  return count > 0 ? total / count : 0.0;
}

bool ComputeBaseline(const std::vector<Subgroup>& subgroups, const BaselineRange& range,
                     Limits* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (subgroups.empty()) return fail("no replies to take a baseline from");
  int64_t from = range.from, to = range.to;
  if (!range.fixed) {
    from = subgroups.front().start();
    to = from + 3600;
  } else if (to <= from) {
    return fail("the baseline ends before it begins");
  }
  std::vector<const Subgroup*> inside;
  std::vector<long long> sizes;
  double sum = 0;
  long long n = 0;
  for (const Subgroup& g : subgroups) {
    if (g.start() < from || g.start() >= to) continue;
    inside.push_back(&g);
    sum += g.sum;
    n += g.n;
    if (g.n >= 2) sizes.push_back(g.n);
  }
  if (static_cast<int>(sizes.size()) < kMinBaselineMinutes)
    return fail("the baseline holds " + std::to_string(sizes.size()) +
                " minute(s) with two or more replies; at least " +
                std::to_string(kMinBaselineMinutes) + " are needed");
  // Only the middle element is placed; with an even count this takes the upper of the two middle
  // sizes, for example sizes 3, 5, 8, 12 give 8 and a range chart.
  std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
  Limits l;
  l.nominalN = sizes[sizes.size() / 2];
  l.kind = l.nominalN <= kRangeChartMaxSize ? ChartKind::MeanRange : ChartKind::MeanStdDev;
  // The centre weights by replies and takes every minute in the baseline, one-reply minutes
  // included.
  l.centre = sum / static_cast<double>(n);
  l.sigma = WithinSigma(inside, l.kind, &l.minutes);
  l.from = from;
  l.to = to;
  // On a range chart the minutes above 25 replies give no sigma, so a baseline can pass the count
  // above and still fail here.
  if (l.minutes < kMinBaselineMinutes)
    return fail("the baseline holds too few minutes of 2 to 25 replies for a range chart");
  if (!(l.sigma > 0))
    return fail("the measured value did not vary within the baseline's minutes: no limits");
  *out = l;
  return true;
}

Limits LimitsFromAverages(ChartKind kind, double grandMean, double averageSpread, int n) {
  Limits l;
  l.kind = kind;
  l.centre = grandMean;
  l.nominalN = n;
  if (kind == ChartKind::MeanRange) {
    const RangeConstants k = RangeConstantsFor(n);
    // Example: a mean range of 2.326 over subgroups of 5 gives sigma 2.326 / 2.326 = 1.
    l.sigma = k.known ? averageSpread / k.d2 : 0.0;
  } else {
    const StdDevConstants k = StdDevConstantsFor(n);
    l.sigma = k.known ? averageSpread / k.c4 : 0.0;
  }
  return l;
}

PointLimits LimitsAt(const Limits& limits, long long n) {
  PointLimits p;
  p.centre = limits.centre;
  if (n < 1) return p;
  const double sigma = limits.sigma;
  // The table's own factors wherever they exist, so that a limit agrees with one worked by
  // hand from the printed table; 3 / sqrt(n) otherwise (what the factors were rounded from).
  const int size = static_cast<int>(std::min<long long>(n, 1 << 30));
  // Kept when no table row exists: n = 1, or n above 25 on a range chart; then spreadJudged stays
  // false.
  double half = 3.0 * sigma / std::sqrt(static_cast<double>(n));
  if (limits.kind == ChartKind::MeanRange) {
    const RangeConstants k = RangeConstantsFor(size);
    if (k.known) {
      // For n = 5, A2 x d2 = 0.577 x 2.326 = 1.342, the same as 3 / sqrt(5) to three digits; the
      // range limits are then 0 and 2.114 x 2.326 = 4.917 sigma.
      half = k.a2 * k.d2 * sigma;
      p.spreadJudged = true;
      p.spreadCentre = k.d2 * sigma;
      p.spreadLower = k.d3 * k.d2 * sigma;
      p.spreadUpper = k.d4 * k.d2 * sigma;
    }
  } else {
    const StdDevConstants k = StdDevConstantsFor(size);
    if (k.known) {
      half = k.a3 * k.c4 * sigma;
      p.spreadJudged = true;
      p.spreadCentre = k.c4 * sigma;
      p.spreadLower = k.b3 * k.c4 * sigma;
      p.spreadUpper = k.b4 * k.c4 * sigma;
    }
  }
  p.lower = limits.centre - half;
  p.upper = limits.centre + half;
  p.sigmaOfMean = half / 3.0;
  return p;
}

}  // namespace spc
