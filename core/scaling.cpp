#include "core/scaling.h"

#include <cmath>

namespace scaling {

namespace {

// Low 32 bits of a value truncated toward zero. Out-of-range or non-finite values cannot come
// from the Calib page's bounded boxes; they are mapped to 0xFFFFFFFF so the display check
// resets them instead of leaving the conversion undefined.
uint32_t low32OfTrunc(double v) {
  if (!std::isfinite(v) || v >= 9.0e18 || v <= -9.0e18) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(v)));
}

uint32_t get32(const uint16_t* block, int low) {
  return static_cast<uint32_t>(block[low]) | (static_cast<uint32_t>(block[low + 1]) << 16);
}

void set32(uint16_t* block, int low, uint32_t value) {
  block[low] = static_cast<uint16_t>(value & 0xFFFFu);
  block[low + 1] = static_cast<uint16_t>(value >> 16);
}

}  // namespace

int SlopeMulti(uint16_t ccdtype) { return ccdtype == 104 ? kSlopeMulti512 : kSlopeMulti; }

uint32_t SlopeWord(float shown, int multi) {
  return low32OfTrunc(static_cast<double>(multi) * static_cast<double>(shown));
}

uint32_t OffsetWord(float shown) {
  return low32OfTrunc(static_cast<double>(kYOffset) + static_cast<double>(shown));
}

float ShownSlope(uint32_t word, int multi) {
  return static_cast<float>(static_cast<double>(word) / multi);
}

float ShownOffset(uint32_t word) {
  return static_cast<float>(static_cast<int64_t>(word) - kYOffset);
}

uint16_t ThresholdLevel(uint16_t videoThreshold) {
  return static_cast<uint16_t>(kAdcMax * static_cast<int>(videoThreshold) / 100);
}

uint16_t ThresholdOnAxis(uint16_t videoThreshold, uint16_t yAxisMax) {
  const long level = static_cast<long>(yAxisMax) * videoThreshold / 100;
  return static_cast<uint16_t>(level > 0xFFFF ? 0xFFFF : level);
}

void ApplyDisplayChecks(uint16_t p[34], uint16_t ccdsubpixel, uint16_t ccdvirtpixel) {
  if (p[3] > 1000) p[3] = 500;
  if (p[14] > 1) p[14] = 0;
  if (p[4] > 950) p[4] = 950;
  if (p[4] < 10) p[4] = 10;
  if (p[13] > 7) p[13] = 0;
  if (p[5] > 1) p[5] = 1;
  if (p[6] > 3) p[6] = 0;
  if (p[10] > ccdvirtpixel) p[10] = ccdvirtpixel;
  if (p[10] < 1) p[10] = 1;
  if (p[12] > 2) p[12] = 0;
  if (p[7] > ccdsubpixel) p[7] = 1;
  if (p[7] < 1) p[7] = 1;
  if (p[8] > ccdsubpixel) p[8] = ccdsubpixel;
  if (p[8] == 0) p[8] = ccdsubpixel;
  if (p[16] > 3) p[16] = 3;
  if (p[11] > 1024) p[11] = 1024;
  if (p[17] > 1) p[17] = 1;
  // The slope resets to 1024 whatever the scale, so on a 512-scale line it shows as 2.
  if (get32(p, 30) > 65534u) set32(p, 30, kSlopeMulti);
  if (get32(p, 32) > 60000u) set32(p, 32, kYOffset);
}

}  // namespace scaling
