/*
 * Builds the CSV rows of raw-values replies: FromLive copies a reply's fields into a RawSample,
 * FormatRow writes one row into a caller's buffer, and Row wraps that in a string. FormatRow's
 * columns must stay in Header's order.
 */
#include "core/raw_csv.h"

#include <cstdio>
#include <cstdlib>

namespace rawcsv {

bool InTolerance(const RawSample& s) { return live::InTolerance(s.measured, s.setPoint, s.tolerance); }

RawSample FromLive(const LiveSample& live, double seconds) {
  RawSample s;
  s.seconds = seconds;
  s.leftEdge = live.values.ledge;
  s.rightEdge = live.values.redge;
  s.edges = live.values.edcnt;
  s.measured = live.values.mvalue;
  s.micrometres = live.values.micrometres;
  // The raw-values reply carries the set point and tolerance in force in the sensor.
  s.setPoint = live.values.setPoint;
  s.tolerance = live.values.tolerance;
  return s;
}

std::string Header() {
  return "time,seconds,left_edge,right_edge,edges,measured,micrometres,set_point,tolerance,"
         "in_tolerance\n";
}

int FormatRow(const RawSample& s, const char* wallClock, char* out, int size) {
  const int n = std::snprintf(out, static_cast<size_t>(size), "%s,%.4f,%u,%u,%u,%u,%ld,%u,%u,%d\n",
                              wallClock ? wallClock : "", s.seconds, s.leftEdge, s.rightEdge,
                              s.edges, s.measured, static_cast<long>(s.micrometres), s.setPoint,
                              s.tolerance, InTolerance(s) ? 1 : 0);
  // snprintf returns the length the whole row needs, so a row that does not fit is clamped to the
  // size-1 bytes present: a 170-byte row in 160 bytes returns 159 and loses its line end. An
  // encoding error gives 0.
  return n < 0 ? 0 : (n >= size ? size - 1 : n);
}

std::string Row(const RawSample& s, const std::string& wallClock) {
  // The clamp in FormatRow keeps `n` within this buffer, so the string never reads past it.
  char line[kRowBytes + 64];
  const int n = FormatRow(s, wallClock.c_str(), line, sizeof line);
  return std::string(line, static_cast<size_t>(n));
}

}  // namespace rawcsv
