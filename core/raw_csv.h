// The CSV form of the live values of one raw-values reply, shared by the command line's
// monitor and the window's recording. Pure: no user interface, no port.
#pragma once
#include <cstdint>
#include <string>

#include "core/live_sample.h"

namespace rawcsv {

// What one raw-values reply tells, with the moment it was taken.
struct RawSample {
  double seconds = 0.0;  // since the recording started
  uint16_t leftEdge = 0;
  uint16_t rightEdge = 0;
  uint16_t edges = 0;    // number of edges found
  uint16_t measured = 0;
  int32_t micrometres = 0;
  uint16_t setPoint = 0;
  uint16_t tolerance = 0;
};

// |measured - set point| <= tolerance.
bool InTolerance(const RawSample& s);
// The fields of `live` that a row carries, `seconds` after the recording started.
RawSample FromLive(const LiveSample& live, double seconds);
// The header line, with its line end.
std::string Header();
// One line for `s`, with its line end; `wallClock` (ISO 8601, may be empty) goes first.
std::string Row(const RawSample& s, const std::string& wallClock);
// Writes the row into `out` (at least kRowBytes); returns its length. No allocation, for
// the live path.
constexpr int kRowBytes = 160;
int FormatRow(const RawSample& s, const char* wallClock, char* out, int size);

}  // namespace rawcsv
