// One raw-values reply, decoded once by the run loop and handed as it is to every listener
// (statistics, strip chart, recording, MQTT, Modbus, history, web page). Pure: no Qt.
#pragma once
#include <cstdint>

#include "core/page_map.h"

struct LiveSample {
  pages::RawValues values{};  // the reply's fields, as the sensor sent them
  uint64_t sequence = 0;      // raw-values replies taken since the program started; 1 is the first
  double time = 0;            // the tool's clock (Timer(), seconds) when the reply was decoded
  int64_t wallMicros = 0;     // the same moment on the wall clock: µs since 1970-01-01 UTC
};

namespace live {

// |measured - set point| <= tolerance: the one rule for "in tolerance" wherever it is shown,
// recorded or served.
inline bool InTolerance(uint16_t measured, uint16_t setPoint, uint16_t tolerance) {
  const int distance = measured > setPoint ? measured - setPoint : setPoint - measured;
  return distance <= tolerance;
}
// Whether the sample's measured value lies within the set point and tolerance that came with it.
inline bool InTolerance(const LiveSample& s) {
  return InTolerance(s.values.mvalue, s.values.setPoint, s.values.tolerance);
}

}  // namespace live
