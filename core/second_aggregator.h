// Gathers the raw-values replies of one wall-clock second [s, s + 1) into a history row:
// count, min, max, mean and sum of squares of the measured value (px), replies in tolerance,
// and the set point and tolerance of the newest reply. Pure: no Qt, no clock of its own (the
// seconds come from each sample's wallMicros). Never fails; a second with no reply gives no row.
#pragma once
#include "core/history_rows.h"
#include "core/live_sample.h"

namespace history {

class SecondAggregator {
 public:
  // Takes one reply. When it belongs to another second than the one open (normally the next;
  // earlier only when the wall clock was set back), the open second is finished into `done`
  // and true is returned; the reply then opens its own second.
  bool add(const LiveSample& sample, SecondRow* done);
  // Finishes the open second into `done` (polling stopped, the service ends); false when no
  // second is open.
  bool flush(SecondRow* done);
  // The line was lost: the open second is finished with connected = false, so a reader sees
  // where the values stop being the sensor's. False when no second is open.
  bool lineLost(SecondRow* done);
  bool open() const { return m_count > 0; }

 private:
  void finish(SecondRow* done, bool connected);

  int64_t m_second = 0;
  int m_count = 0;
  uint16_t m_min = 0, m_max = 0;
  double m_sum = 0, m_sumSquares = 0;
  int m_inTolerance = 0;
  uint16_t m_setPoint = 0, m_tolerance = 0;
};

// The whole second (since 1970, UTC) a wall-clock time in µs falls into; times before 1970
// round down too.
int64_t SecondOf(int64_t wallMicros);

}  // namespace history
