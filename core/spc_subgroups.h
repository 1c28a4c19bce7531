// Minute subgroups of the measured value (px) from the service's per-second rows: a subgroup
// pools every reply whose second falls into one minute (minute = floor(second / 60), UTC).
// Pure. Rows with no replies are skipped; a minute with none has no subgroup.
#pragma once
#include <cstdint>
#include <vector>

#include "core/history_rows.h"

namespace spc {

struct Subgroup {
  int64_t minute = 0;      // floor(second / 60); the minute starts at minute * 60 s (UTC)
  long long n = 0;         // replies pooled
  double mean = 0;         // px
  double min = 0, max = 0; // px
  double range = 0;        // max - min, px
  double s = 0;            // sample standard deviation (n - 1), px; 0 when n < 2
  double sum = 0;          // of the measured values, px
  double sumSquares = 0;   // of the measured values, px^2
  int64_t inTolerance = 0;
  uint16_t setPoint = 0;   // in force at the newest second of the minute, px
  uint16_t tolerance = 0;  // likewise, px
  bool limitsChanged = false;  // the set point or tolerance changed within the minute
  int64_t start() const { return minute * 60; }
};

// floor(a / b) for b > 0, also for times before 1970.
int64_t FloorDiv(int64_t a, int64_t b);

// Pools the rows of one minute as they come (the online monitor) or all at once.
class SubgroupBuilder {
 public:
  // Adds a row of the builder's minute (the first row sets it). Rows with no replies are skipped.
  void add(const history::SecondRow& row);
  bool empty() const { return m_group.n == 0; }
  int64_t minute() const { return m_group.minute; }
  // The pooled subgroup; the builder starts afresh.
  Subgroup finish();

 private:
  Subgroup m_group;
  int64_t m_newest = 0;  // second of the row whose set point is kept
};

// One subgroup per minute that holds replies, in time order. Rows may come in any order.
std::vector<Subgroup> MinuteSubgroups(const std::vector<history::SecondRow>& rows);

}  // namespace spc
