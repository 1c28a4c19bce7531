// Geometry of the bar graph of the CCD line: the current position, the red bars beside the
// edges and the green tolerance windows. Pure: no user interface, no port.
#pragma once

namespace bar {

// Heights on the bar graph's y axis (0 .. 1).
constexpr double kCursorY = 0.75;
constexpr double kRedBottom = 0.25, kRedTop = 1.0;
constexpr double kGreenBottom = 0.0, kGreenTop = 0.35;
constexpr int kRed = 0xff0000;
constexpr int kGreen = 0x00ff00;

// What one raw-values reply and the identity give the bar graph; positions in the units of
// the x axis (1 .. ccdsubpixel).
struct Inputs {
  int ledge, redge, edcnt, mvstart, mvend;
  int mode;      // parameter[6]: 0 left edge, 1 right edge, 2 distance, 3 (and above) centre
  int p9, p10;   // set point and tolerance
  int pixB, pixE, ccdsubpixel;
};

struct Span { int from, to; };

struct Geometry {
  int pos;              // cursor 1, clamped to the CCD window and the axis
  Span red[2];
  int redCount;
  Span green[2];
  int greenCount;
};

// Current position by mode before clamping: an edge, or the integer middle of both edges
// (1 when either edge is missing).
int Position(int mode, int ledge, int redge);
// Clamps in this order: pixB, pixE, 1, ccdsubpixel.
int ClampPosition(int pos, int pixB, int pixE, int ccdsubpixel);
Geometry Compute(const Inputs& in);

}  // namespace bar
