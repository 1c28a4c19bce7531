#include "core/strip_math.h"

namespace strip {

int OutputValue(int mode, int mvalue, int anaMax, int anaMin, int ccdvirtpixel) {
  switch (mode) {
    case 0: case 1: case 4: case 7:
      return mvalue;
    case 2: case 5:
      return anaMax;
    case 3: case 6:
      // The sensor parks an empty minimum at the top of the range; draw it at the bottom.
      return anaMin == ccdvirtpixel - 1 ? 1 : anaMin;
    default:
      return 0;
  }
}

Limits ComputeLimits(int p9, int p10, int mvalue, int ccdvirtpixel) {
  Limits l{p9 + p10, p9 - p10, p9, 0, 0};
  if (p10 < 50) {
    l.ymin = p9 - 200;
    l.ymax = p9 + 200;
    if (mvalue > l.ymax) l.ymax = mvalue + 100;
    if (mvalue < l.ymin) l.ymin = mvalue - 100;
  } else {
    l.ymin = p9 - 4 * p10;
    l.ymax = p9 + 4 * p10;
    if (mvalue > l.ymax) l.ymax = mvalue + 200;
    if (mvalue < l.ymin) l.ymin = mvalue - 200;
  }
  const int top = ccdvirtpixel - 1;
  if (l.hi > top) l.hi = top;
  if (l.lo < 1) l.lo = 1;
  if (l.ymax > top) l.ymax = top;
  if (l.ymin < 1) l.ymin = 1;
  return l;
}

}  // namespace strip
