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

namespace {

// The range of one 16-bit word and what a value outside it becomes. A bound of kSub or kVirt
// stands for the sensor's sub-pixel or pixel count.
constexpr int kSub = -1;
constexpr int kVirt = -2;
struct WordCheck {
  int word;
  enum Kind { Above, Below, Zero } kind;
  int bound;  // the limit the condition compares with (unused for Zero)
  int reset;  // the value a word that fails the check becomes
};

// The one table of word ranges: the window's refresh, its Send, `send` and the Modbus writes
// all check through it, so a word reaches the sensor alike whichever way it goes. Word 15 is
// shown on a two-state switch, which takes any value above 1 as on; word 9, the set point,
// takes every 16-bit value.
constexpr WordCheck kWordChecks[] = {
    {3, WordCheck::Above, 1000, 500},   {14, WordCheck::Above, 1, 0},
    {4, WordCheck::Above, 950, 950},    {4, WordCheck::Below, 10, 10},
    {13, WordCheck::Above, 7, 0},       {5, WordCheck::Above, 1, 1},
    {6, WordCheck::Above, 3, 0},        {10, WordCheck::Above, kVirt, kVirt},
    {10, WordCheck::Below, 1, 1},       {12, WordCheck::Above, 2, 0},
    {7, WordCheck::Above, kSub, 1},     {7, WordCheck::Below, 1, 1},
    {8, WordCheck::Above, kSub, kSub},  {8, WordCheck::Zero, 0, kSub},
    {16, WordCheck::Above, 3, 3},       {11, WordCheck::Above, 1024, 1024},
    {17, WordCheck::Above, 1, 1},       {15, WordCheck::Above, 1, 1},
};

}  // namespace

void ApplyDisplayChecks(uint16_t p[34], uint16_t ccdsubpixel, uint16_t ccdvirtpixel) {
  const auto resolve = [&](int v) -> int {
    return v == kSub ? ccdsubpixel : v == kVirt ? ccdvirtpixel : v;
  };
  for (const WordCheck& c : kWordChecks) {
    const int value = p[c.word];
    const int bound = resolve(c.bound);
    const bool fails = c.kind == WordCheck::Above   ? value > bound
                       : c.kind == WordCheck::Below ? value < bound
                                                    : value == 0;
    if (fails) p[c.word] = static_cast<uint16_t>(resolve(c.reset));
  }
  // The slope resets to 1024 whatever the scale, so on a 512-scale line it shows as 2.
  if (get32(p, 30) > 65534u) set32(p, 30, kSlopeMulti);
  if (get32(p, 32) > 60000u) set32(p, 32, kYOffset);
}

}  // namespace scaling
