/*
 * Pools per-second rows into minute subgroups. SubgroupBuilder accumulates count, sums, sums of
 * squares and extremes for one minute, and finish() turns the sums into mean, range and sample
 * deviation before resetting. MinuteSubgroups sorts rows by second and closes a subgroup whenever
 * a row's minute differs from the builder's.
 */
#include "core/spc_subgroups.h"

#include <algorithm>
#include <cmath>

namespace spc {

// C++ division truncates toward zero, so a nonzero remainder on a negative `a` steps the quotient
// down: FloorDiv(-1, 60) is -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

void SubgroupBuilder::add(const history::SecondRow& row) {
  if (row.count <= 0) return;
  Subgroup& g = m_group;
  const double n = static_cast<double>(row.count);
  if (g.n == 0) {
    g.minute = FloorDiv(row.second, 60);
    g.min = row.min;
    g.max = row.max;
    g.setPoint = row.setPoint;
    g.tolerance = row.tolerance;
    m_newest = row.second;
  } else {
    g.min = std::min<double>(g.min, row.min);
    g.max = std::max<double>(g.max, row.max);
    // Any difference from the limits kept so far marks the minute. The kept values follow only the
    // newest second seen, so rows added out of order do not replace limits from a later second.
    if (row.setPoint != g.setPoint || row.tolerance != g.tolerance) g.limitsChanged = true;
    if (row.second >= m_newest) {
      g.setPoint = row.setPoint;
      g.tolerance = row.tolerance;
      m_newest = row.second;
    }
  }
  g.n += row.count;
  // The row's mean times its count restores the row's sum, so the pooled mean weights rows of
  // unequal count correctly.
  g.sum += n * row.mean;
  g.sumSquares += row.sumSquares;
  g.inTolerance += row.inTolerance;
}

Subgroup SubgroupBuilder::finish() {
  Subgroup g = m_group;
  m_group = Subgroup();
  if (g.n == 0) return g;
  const double n = static_cast<double>(g.n);
  g.mean = g.sum / n;
  g.range = g.max - g.min;
  if (g.n >= 2) {
    // The squares' sum less n * mean^2; rounding may leave a hair below zero when every
    // value was the same.
    const double squares = g.sumSquares - g.sum * g.mean;
    g.s = squares > 0 ? std::sqrt(squares / (n - 1.0)) : 0.0;
  }
  return g;
}

std::vector<Subgroup> MinuteSubgroups(const std::vector<history::SecondRow>& rows) {
  std::vector<const history::SecondRow*> sorted;
  sorted.reserve(rows.size());
  for (const history::SecondRow& r : rows)
    if (r.count > 0) sorted.push_back(&r);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto* a, const auto* b) { return a->second < b->second; });
  std::vector<Subgroup> out;
  SubgroupBuilder builder;
  // Sorting first makes each minute's rows adjacent, so one pass with one builder is enough. The
  // stable sort keeps rows of the same second in their input order.
  for (const history::SecondRow* r : sorted) {
    if (!builder.empty() && FloorDiv(r->second, 60) != builder.minute())
      out.push_back(builder.finish());
    builder.add(*r);
  }
  if (!builder.empty()) out.push_back(builder.finish());
  return out;
}

}  // namespace spc
