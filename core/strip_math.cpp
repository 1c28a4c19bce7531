#include "core/strip_math.h"

#include <cstring>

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

void Shift(double* data, int count, int by) {
  if (count <= 0) return;
  if (by >= count || by <= -count) {
    std::memset(data, 0, sizeof(double) * count);
    return;
  }
  if (by < 0) {
    const int n = -by;
    std::memmove(data, data + n, sizeof(double) * (count - n));
    std::memset(data + count - n, 0, sizeof(double) * n);
  } else if (by > 0) {
    std::memmove(data + by, data, sizeof(double) * (count - by));
    std::memset(data, 0, sizeof(double) * by);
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

void PushSample(double* history, const Limits& limits, int mvalue, int outputValue) {
  Shift(history, kHistory, -kTraces);
  double* sample = history + kHistory - kTraces;
  sample[0] = limits.hi;
  sample[1] = limits.lo;
  sample[2] = limits.sp;
  sample[3] = mvalue;
  sample[4] = outputValue;
}

}  // namespace strip
