// What the service keeps of a sensor, second by second, and what it tells of it: the rows of
// the history store, the events, and the read side that the command line and the web page use.
// Pure: no Qt, no database.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace history {

// One second of the sensor: the replies whose wall-clock time falls into [second, second + 1).
// A second with no reply has no row (count 0 is never stored).
struct SecondRow {
  int64_t second = 0;        // seconds since 1970-01-01 UTC
  int count = 0;             // replies in this second
  uint16_t min = 0, max = 0; // of the measured value, px
  double mean = 0;           // of the measured value, px
  double sumSquares = 0;     // sum of (measured value)^2 over the second, px^2
  int inTolerance = 0;       // replies with |measured - set point| <= tolerance
  uint16_t setPoint = 0;     // in force at the newest reply of the second, px
  uint16_t tolerance = 0;    // likewise, px
  bool connected = true;     // the line was up at the end of the second
};

// Something that happened: "connected", "lost", "write", "teach", "alarm", "reload".
struct Event {
  int64_t wallMs = 0;  // ms since 1970-01-01 UTC
  std::string kind;
  std::string text;
};

// The read side of a store, for one sensor; times are seconds since 1970-01-01 UTC,
// [from, to). A failed read returns false with a reason in `error`.
class Reader {
 public:
  virtual ~Reader() = default;
  virtual bool seconds(int64_t from, int64_t to, std::vector<SecondRow>* out, std::string* error) = 0;
  virtual bool events(int64_t from, int64_t to, std::vector<Event>* out, std::string* error) = 0;
};

}  // namespace history
