// Arithmetic of the raw-value strip chart: the limit traces, the zoomed y range and the
// output-value trace. Pure: no user interface, no port.
#pragma once

namespace strip {

constexpr int kTraces = 5;  // upper, lower, set point, Mvalue, output value

// Limits and y range of one sample (signed, at least 32 bits, so p9 - p10 may go negative
// before it is clamped).
struct Limits {
  int hi;    // upper limit p9 + p10, at most ccdvirtpixel - 1
  int lo;    // lower limit p9 - p10, at least 1
  int sp;    // set point p9
  int ymin;  // lower end of the zoomed y axis, at least 1
  int ymax;  // upper end of the zoomed y axis, at most ccdvirtpixel - 1
};

// The value of trace 5 for analog-output mode `mode`: Mvalue (0, 1, 4, 7), anaMax (2, 5),
// anaMin (3, 6; 1 when anaMin is ccdvirtpixel - 1), 0 for any other mode.
int OutputValue(int mode, int mvalue, int anaMax, int anaMin, int ccdvirtpixel);

// hi, lo, sp and the zoomed y range: +-200 around the set point with margins of 100 for a
// tolerance below 50, else +-4 tolerances with margins of 200; then the clamps in order.
Limits ComputeLimits(int p9, int p10, int mvalue, int ccdvirtpixel);

}  // namespace strip
