/*
 * Keeps the chart's samples in a fixed ring and, beside it, a ring of per-column minima and maxima
 * that Columns::add updates as each sample arrives. Draw reads the samples directly when the span
 * holds at most two per column, otherwise the columns, and writes x as seconds before the newest
 * sample. A column's index is floor(t / width) and it lives in slot index mod (n + 1), so the ring
 * holds the n columns the span covers plus the partly filled one. Refill empties the columns and
 * replays the ring's samples in the span.
 */
#include "core/strip_history.h"

#include <cmath>
#include <limits>

namespace strip {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Adding `slots` back maps a negative index into 0..slots-1: index -1 with 5 slots gives slot 4.
int slotOf(long long index, int slots) {
  return static_cast<int>(((index % slots) + slots) % slots);
}

void append(double* x, double* y, int& count, double key, double value) {
  // Points past kMaxPoints are dropped without notice.
  if (count >= kMaxPoints) return;
  x[count] = key;
  y[count] = value;
  ++count;
}

// Like append, but a point that continues a level run moves the run's end instead of adding
// one: a flat limit costs two points however long it is.
void appendLevel(double* x, double* y, int& count, double key, double value) {
  // Two equal points must already be there. The first repeat is appended, so a run keeps both its
  // start and end: y 5, 5 followed by 5 at x 3 only moves the last x to 3.
  if (count >= 2 && y[count - 1] == value && y[count - 2] == value) {
    x[count - 1] = key;
    return;
  }
  append(x, y, count, key, value);
}

}  // namespace

void History::push(const Sample& s) {
  ring[head] = s;
  head = (head + 1) % kCapacity;
  // Once count reaches kCapacity it stays there, and head then points at the oldest sample, which
  // the next push overwrites.
  if (count < kCapacity) ++count;
}

// Binary search over at(), relying on sample times rising from oldest to newest.
int History::firstAtOrAfter(double t) const {
  int lo = 0, hi = count;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (at(mid).t < t)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

void Columns::reset(double seconds, int columns) {
  // Columns are clamped to 1..kMaxColumns. The width is span / columns, so a 600 s span over 600
  // columns gives 1 s columns.
  if (columns < 1) columns = 1;
  if (columns > kMaxColumns) columns = kMaxColumns;
  n = columns;
  span = seconds;
  width = seconds / columns;
  // Marks all n + 1 slots unused. Only the index is cleared; the rest is set when a sample first
  // reaches the slot.
  for (int i = 0; i <= n; ++i) col[i].index = -1;
}

void Columns::add(const Sample& s) {
  if (n == 0) return;
  const long long index = static_cast<long long>(std::floor(s.t / width));
  Column& c = col[slotOf(index, n + 1)];
  // A slot holding a different index is reused. Its minima and maxima are overwritten through the
  // count == 0 tests below, and its out-of-band values restart as NaN.
  if (c.index != index) {
    // A column older than the span gives its place to the new one.
    c.index = index;
    c.count = 0;
    c.above = c.below = kNone;
  }
  for (int t = 0; t < kTraces; ++t) {
    const double v = s.v[t];
    if (c.count == 0 || v < c.lo[t]) c.lo[t] = v, c.tLo[t] = s.t;
    if (c.count == 0 || v > c.hi[t]) c.hi[t] = v, c.tHi[t] = s.t;
  }
  const double m = s.v[kMeasured];
  // !(m <= c.above) holds while c.above is NaN, so the first value above the band is taken and
  // afterwards only a larger one replaces it. The test below mirrors this for values under the
  // band.
  if (m > s.v[kUpper] && !(m <= c.above)) c.above = m, c.tAbove = s.t;
  if (m < s.v[kLower] && !(m >= c.below)) c.below = m, c.tBelow = s.t;
  ++c.count;
}

void Draw(const History& history, const Columns& columns, Drawing& out) {
  for (int& c : out.count) c = 0;
  out.dots = 0;
  out.thinned = false;
  if (history.count == 0 || columns.n == 0) return;
  const double now = history.at(history.count - 1).t;
  const int first = history.firstAtOrAfter(now - columns.span);
  // At most two samples per column are drawn raw: with 600 columns, a span holding up to 1,200
  // samples is not thinned.
  if (history.count - first <= 2 * columns.n) {
    for (int i = first; i < history.count; ++i) {
      const Sample& s = history.at(i);
      const double key = s.t - now;
      for (int t = 0; t < kTraces; ++t) append(out.x[t], out.y[t], out.count[t], key, s.v[t]);
      if (OutOfBand(s)) append(out.dotX, out.dotY, out.dots, key, s.v[kMeasured]);
    }
    return;
  }
  out.thinned = true;
  const long long newest = static_cast<long long>(std::floor(now / columns.width));
  // Walks the n + 1 indices ending at the newest column. A slot whose index differs still holds an
  // older column and is skipped.
  for (long long index = newest - columns.n; index <= newest; ++index) {
    const Column& c = columns.col[slotOf(index, columns.n + 1)];
    if (c.index != index || c.count == 0) continue;
    for (int t = 0; t < kTraces; ++t) {
      double* x = out.x[t];
      double* y = out.y[t];
      // Minimum and maximum go out in the order they were taken, so the line keeps its shape. A
      // flat column adds a single point through appendLevel.
      if (c.lo[t] == c.hi[t]) {
        appendLevel(x, y, out.count[t], c.tLo[t] - now, c.lo[t]);
      } else if (c.tLo[t] <= c.tHi[t]) {
        append(x, y, out.count[t], c.tLo[t] - now, c.lo[t]);
        append(x, y, out.count[t], c.tHi[t] - now, c.hi[t]);
      } else {
        append(x, y, out.count[t], c.tHi[t] - now, c.hi[t]);
        append(x, y, out.count[t], c.tLo[t] - now, c.lo[t]);
      }
    }
    const bool above = !std::isnan(c.above), below = !std::isnan(c.below);
    // The out-of-band dots of a column are likewise written in time order.
    if (above && below && c.tBelow < c.tAbove) {
      append(out.dotX, out.dotY, out.dots, c.tBelow - now, c.below);
      append(out.dotX, out.dotY, out.dots, c.tAbove - now, c.above);
    } else {
      if (above) append(out.dotX, out.dotY, out.dots, c.tAbove - now, c.above);
      if (below) append(out.dotX, out.dotY, out.dots, c.tBelow - now, c.below);
    }
  }
  // Every line ends at the newest sample, at the right edge.
  const Sample& newestSample = history.at(history.count - 1);
  // A trace whose last point already sits at x 0 is left alone; otherwise a point with the newest
  // sample's value is added at 0.
  for (int t = 0; t < kTraces; ++t)
    if (out.count[t] == 0 || out.x[t][out.count[t] - 1] < 0)
      appendLevel(out.x[t], out.y[t], out.count[t], 0.0, newestSample.v[t]);
}

void Refill(const History& history, Columns& columns) {
  columns.reset(columns.span, columns.n);
  if (history.count == 0) return;
  const double now = history.at(history.count - 1).t;
  // Replays from one column width before the span, so the leftmost column, which the span only
  // partly covers, also gets the samples taken before the span.
  for (int i = history.firstAtOrAfter(now - columns.span - columns.width); i < history.count; ++i)
    columns.add(history.at(i));
}

}  // namespace strip
