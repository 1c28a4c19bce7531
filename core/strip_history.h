// The strip chart's history on a time axis: every measured sample with the time its reply was
// taken, in a fixed ring sized for the longest history, and the same samples thinned to one
// minimum and maximum per column of the plot, kept up to date sample by sample, so that a
// drawing costs the same for an hour as for ten seconds. Pure: no user interface, no port.
#pragma once

#include "core/strip_math.h"

namespace strip {

// The history lengths the user can choose, in seconds.
constexpr int kSpanChoices = 4;
constexpr double kSpanSeconds[kSpanChoices] = {10, 60, 600, 3600};
// Samples kept: an hour at 26.7 replies a second (96,120) with room for a faster line.
constexpr int kCapacity = 1 << 17;
// Columns of the widest plot the history is thinned to.
constexpr int kMaxColumns = 4096;
// Points a trace can be drawn with: two per column and the part-column at each end.
constexpr int kMaxPoints = 2 * kMaxColumns + 4;

// Trace numbers (from 0) within a sample.
enum { kUpper = 0, kLower = 1, kSetPoint = 2, kMeasured = 3, kOutput = 4 };

struct Sample {
  double t;              // seconds, monotonic, when the reply was taken
  double v[kTraces];     // upper, lower, set point, measured value, output value
};

// True when the measured value lies outside the tolerance band of its own sample.
inline bool OutOfBand(const Sample& s) {
  return s.v[kMeasured] > s.v[kUpper] || s.v[kMeasured] < s.v[kLower];
}

// Measured samples, oldest first. When the ring is full the oldest is overwritten.
struct History {
  Sample ring[kCapacity];
  int head = 0;   // where the next sample goes
  int count = 0;

  void clear() { head = 0, count = 0; }
  void push(const Sample& s);
  // Sample i, 0 the oldest kept.
  const Sample& at(int i) const { return ring[(head - count + i + kCapacity) % kCapacity]; }
  // The first sample taken at `t` or later (count when none).
  int firstAtOrAfter(double t) const;
};

// The minimum and maximum of each trace over one column of time, with the times they were
// taken, and the furthest out-of-band values above and below the band.
struct Column {
  long long index = -1;  // floor(t / width); -1 for a column no sample has reached
  int count = 0;
  double lo[kTraces], tLo[kTraces], hi[kTraces], tHi[kTraces];
  double above, tAbove;  // the largest measured value above the band (NaN: none)
  double below, tBelow;  // the smallest below it (NaN: none)
};

// The last columns of the history for one span and plot width, in a ring of their own.
struct Columns {
  Column col[kMaxColumns + 1];
  int n = 0;             // columns across the span; the ring holds n + 1
  double width = 0;      // seconds a column covers
  double span = 0;

  // Empties the columns for `span` seconds over `columns` columns (at most kMaxColumns).
  void reset(double span, int columns);
  void add(const Sample& s);
};

// Empties `columns` (keeping its span and width) and adds the samples of `history` that fall
// within the span again: after the span or the plot's width has changed.
void Refill(const History& history, Columns& columns);

// What the chart shows: per trace the points, with x in seconds before the newest sample
// (0 at the right edge, -span at the left), and the out-of-band dots.
struct Drawing {
  double x[kTraces][kMaxPoints], y[kTraces][kMaxPoints];
  int count[kTraces];
  double dotX[kMaxPoints], dotY[kMaxPoints];
  int dots;
  bool thinned;  // drawn from the columns' minima and maxima
};

// Fills `out` with the samples of the last `columns.span` seconds: each sample as it is while
// there are at most two per column, else the columns' minima and maxima in the order they
// were taken. A run of equal values is drawn with its two ends only.
void Draw(const History& history, const Columns& columns, Drawing& out);

}  // namespace strip
