/*
 * Folds per-second history rows into fixed-width time buckets and formats single rows as CSV text.
 * The constructor fixes the bucket width and the start of each bucket. add then places each row by
 * integer division of its offset from the start, merging count, extremes and a count-weighted
 * mean. Set point and tolerance come from the newest second seen in each bucket.
 */
#include "core/history_buckets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace history {

BucketFold::BucketFold(int64_t from, int64_t to, int points) : m_from(from) {
  // A `to` at or before `from` still gives one bucket of width 1.
  const int64_t span = std::max<int64_t>(to - from, 1);
  const int64_t n = std::max(points, 1);
  // Ceiling division keeps the count at or below `points`: from 0, to 1000 and 300 points gives
  // width 4 and 250 buckets.
  m_width = std::max<int64_t>((span + n - 1) / n, 1);
  const int64_t count = (span + m_width - 1) / m_width;
  m_buckets.resize(static_cast<size_t>(count));
  // INT64_MIN lets any bucket's first row count as newest. With the strict > below, the earlier of
  // two rows for the same second keeps its set point.
  m_newest.assign(static_cast<size_t>(count), INT64_MIN);
  for (int64_t k = 0; k < count; ++k) m_buckets[static_cast<size_t>(k)].from = from + k * m_width;
}

void BucketFold::add(const SecondRow& row) {
  if (row.count <= 0 || row.second < m_from) return;
  const int64_t k = (row.second - m_from) / m_width;
  if (k >= static_cast<int64_t>(m_buckets.size())) return;
  Bucket& b = m_buckets[static_cast<size_t>(k)];
  if (b.count == 0) {
    b.min = row.min;
    b.max = row.max;
  } else {
    b.min = std::min(b.min, row.min);
    b.max = std::max(b.max, row.max);
  }
  // Uses the old count before it grows, so the merged mean does not depend on the order rows
  // arrive in.
  b.mean = (b.mean * b.count + row.mean * row.count) / (b.count + row.count);
  b.count += row.count;
  if (row.second > m_newest[static_cast<size_t>(k)]) {
    m_newest[static_cast<size_t>(k)] = row.second;
    b.setPoint = row.setPoint;
    b.tolerance = row.tolerance;
  }
}

std::string CsvHeader() {
  return "time,second,count,min_px,max_px,mean_px,stddev_px,in_tolerance,set_point_px,"
         "tolerance_px,connected\r\n";
}

std::string CsvRow(const SecondRow& r) {
  const std::time_t t = static_cast<std::time_t>(r.second);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  // Var = E[x^2] - mean^2, from the second's sum of squares; rounding may dip below 0.
  double sd = 0;
  if (r.count > 1) {
    // Sample variance over n - 1: replies 10 and 12 give mean 11, sum of squares 244, variance 2
    // and sd about 1.414.
    const double var = (r.sumSquares - r.count * r.mean * r.mean) / (r.count - 1);
    sd = var > 0 ? std::sqrt(var) : 0;
  }
  char line[256];
  std::snprintf(line, sizeof line, "%s,%lld,%d,%u,%u,%.3f,%.3f,%d,%u,%u,%d\r\n", when,
                static_cast<long long>(r.second), r.count, r.min, r.max, r.mean, sd,
                r.inTolerance, r.setPoint, r.tolerance, r.connected ? 1 : 0);
  return line;
}

}  // namespace history
