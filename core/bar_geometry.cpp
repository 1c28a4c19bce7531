#include "core/bar_geometry.h"

namespace bar {

namespace {

// A tolerance window that sticks out of the line is pulled in at its ends; the tests are
// against 0 and ccdsubpixel - 1 on purpose, the corrected ends are 1 and ccdsubpixel.
Span window(int a, int b, int ccdsubpixel) {
  if (a < 0) a = 1;
  if (b > ccdsubpixel - 1) b = ccdsubpixel;
  return {a, b};
}

}  // namespace

int Position(int mode, int ledge, int redge) {
  if (mode == 0) return ledge;
  if (mode == 1) return redge;
  if (ledge == 0 || redge == 0) return 1;
  return (ledge + redge) / 2;
}

int ClampPosition(int pos, int pixB, int pixE, int ccdsubpixel) {
  if (pos < pixB) pos = pixB;
  if (pos > pixE) pos = pixE;
  if (pos < 1) pos = 1;
  if (pos > ccdsubpixel) pos = ccdsubpixel;
  return pos;
}

Geometry Compute(const Inputs& in) {
  Geometry g{};
  g.pos = ClampPosition(Position(in.mode, in.ledge, in.redge), in.pixB, in.pixE, in.ccdsubpixel);

  // Red: the parts of the line beside the edges. With one edge, the side is told by the
  // order of the sensor's two positions.
  if (in.edcnt == 1 && in.mvstart < in.mvend) {
    g.red[g.redCount++] = {in.ledge, in.pixE};
  } else if (in.edcnt == 1) {
    g.red[g.redCount++] = {1, in.ledge};
  } else {
    g.red[g.redCount++] = {1, in.ledge};
    g.red[g.redCount++] = {in.redge, in.pixE};
  }

  // Green: in the distance mode the set point is a width, centred on the measured middle,
  // and the tolerance is the full width of each edge window; otherwise a band of
  // +- tolerance around the set point.
  if (in.mode == 2) {
    if (in.edcnt != 0) {
      const int half = in.p9 / 2, tol = in.p10 / 2;
      g.green[g.greenCount++] = window(g.pos - half - tol, g.pos - half + tol, in.ccdsubpixel);
      g.green[g.greenCount++] = {g.pos + half - tol, g.pos + half + tol};
    }
  } else {
    g.green[g.greenCount++] = window(in.p9 - in.p10, in.p9 + in.p10, in.ccdsubpixel);
  }
  return g;
}

}  // namespace bar
