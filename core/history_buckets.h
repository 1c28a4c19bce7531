// Seconds of the history folded into about one bucket per pixel of a chart: each bucket keeps
// the lowest and highest measured value of its seconds (no spike is lost) and their mean, so a
// year is drawn from a thousand buckets, never from its 31 million seconds. Also the CSV text of
// the seconds' rows. Pure: no Qt, no database.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/history_rows.h"

namespace history {

struct Bucket {
  int64_t from = 0;            // seconds since 1970-01-01 UTC, the bucket's first second
  int count = 0;               // replies in the bucket; 0: no reply (a gap in the chart)
  uint16_t min = 0, max = 0;   // of the measured value, px
  double mean = 0;             // of the measured value over every reply, px
  uint16_t setPoint = 0, tolerance = 0;  // in force at the bucket's newest second, px
};

class BucketFold {
 public:
  // Buckets of one width (whole seconds, at least 1) covering [from, to) in at most `points`
  // buckets; `points` below 1 counts as 1.
  BucketFold(int64_t from, int64_t to, int points);
  // A row of [from, to); rows outside are ignored. Rows may come in any order.
  void add(const SecondRow& row);
  int64_t width() const { return m_width; }
  const std::vector<Bucket>& buckets() const { return m_buckets; }

 private:
  int64_t m_from, m_width;
  std::vector<Bucket> m_buckets;
  std::vector<int64_t> m_newest;  // the newest second seen per bucket
};

// "time,second,count,min_px,max_px,mean_px,stddev_px,in_tolerance,set_point_px,tolerance_px,connected"
std::string CsvHeader();
// One row in the header's order: the time in UTC as ISO 8601, the standard deviation of the
// measured value over the second (0 for one reply), line end "\r\n".
std::string CsvRow(const SecondRow& row);

}  // namespace history
