// Slope and offset scaling between the Calib page and the parameter words, the threshold
// line, and the display checks of the panel refresh in their order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/scaling.h"

namespace {

using scaling::OffsetWord;
using scaling::ShownOffset;
using scaling::ShownSlope;
using scaling::SlopeWord;

// SlopeMulti gives 512 for 104 and 1024 for 103 or 0, and SlopeWord multiplies by it and
// truncates: 0.9999 × 1024 = 1023.9 gives 1023, 63.999 × 1024 = 65534.98 gives 65534, and −0.5 ×
// 1024 = −512 wraps to 0xFFFFFE00.
TEST(Scaling, SlopeIsTruncatedNotRoundedWithTheScaleOfTheLine) {
  EXPECT_EQ(scaling::SlopeMulti(104), 512);
  EXPECT_EQ(scaling::SlopeMulti(103), 1024);
  EXPECT_EQ(scaling::SlopeMulti(0), 1024);  // before identification
  struct Row { float shown; int multi; uint32_t word; };
  const Row rows[] = {
      {1.25f, 1024, 1280}, {1.25f, 512, 640}, {0.9999f, 1024, 1023},  // truncated, not 1024
      {0.0f, 1024, 0},     {63.999f, 1024, 65534},
      {-0.5f, 1024, 0xFFFFFE00u},  // negative: two's complement of -512
  };
  for (const Row& r : rows) EXPECT_EQ(SlopeWord(r.shown, r.multi), r.word) << r.shown << " x " << r.multi;
  // ShownSlope divides the word by the multiplier, so 1280 / 512 = 2.5 and 1280 / 1024 = 1.25.
  EXPECT_FLOAT_EQ(ShownSlope(1280, 512), 2.5f);
  EXPECT_FLOAT_EQ(ShownSlope(1280, 1024), 1.25f);
}

TEST(Scaling, OffsetIsBiasedAndTruncatedTowardZero) {
  struct Row { float shown; uint32_t word; };
  const Row rows[] = {{0.0f, 30000}, {-100.0f, 29900}, {-0.5f, 29999}, {0.9f, 30000},
                      {-30000.0f, 0}, {-30001.0f, 0xFFFFFFFFu}, {30000.0f, 60000}};
  for (const Row& r : rows) EXPECT_EQ(OffsetWord(r.shown), r.word) << r.shown;
  EXPECT_FLOAT_EQ(ShownOffset(29900), -100.0f);
  EXPECT_FLOAT_EQ(ShownOffset(30000), 0.0f);
  // The trip back is not exact: −0.5 was stored as 29999 and comes back as −1.
  EXPECT_FLOAT_EQ(ShownOffset(29999), -1.0f);
  EXPECT_FLOAT_EQ(ShownOffset(0), -30000.0f);
}

// ThresholdLevel takes the percent of a 1024 full scale, truncated: 10 × 1024 / 100 = 102.4 gives
// 102, and 950 gives 9728.
TEST(Scaling, ThresholdLineIsAPercentOfFullScale) {
  EXPECT_EQ(scaling::ThresholdLevel(50), 512);
  EXPECT_EQ(scaling::ThresholdLevel(10), 102);
  EXPECT_EQ(scaling::ThresholdLevel(950), 9728);  // the check does not stop at 100 percent
}

// One display check: a word set to `value` (others valid) must become `expected`.
struct CheckCase {
  const char* name;
  int word;  // 30 = slope and 32 = offset, as 32-bit values
  uint32_t value, expected;
};
// The cases bear out the bounds passed below: 2000 caps words 7 and 8, and 1024 caps word 10.
const CheckCase kChecks[] = {
    {"laser_power_over_1000", 3, 1001, 500},   {"laser_power_1000_kept", 3, 1000, 1000},
    {"threshold_over_950", 4, 951, 950},       {"threshold_under_10", 4, 5, 10},
    {"threshold_over_100_kept", 4, 500, 500},  {"switch5_over_1", 5, 2, 1},
    {"mode_over_3", 6, 4, 0},                  {"left_over_sub", 7, 2001, 1},
    {"left_at_sub_kept", 7, 2000, 2000},       {"left_zero", 7, 0, 1},
    {"right_over_sub", 8, 2001, 2000},         {"right_zero", 8, 0, 2000},
    {"setpoint_unchecked", 9, 65535, 65535},   {"tolerance_over_virt", 10, 1025, 1024},
    {"tolerance_zero", 10, 0, 1},              {"setting11_over_1024", 11, 1025, 1024},
    {"setting12_over_2", 12, 3, 0},            {"analog_mode_over_7", 13, 8, 0},
    {"switch14_over_1", 14, 2, 0},             {"gain_over_1_is_on", 15, 9, 1},
    {"setting16_over_3", 16, 4, 3},            {"source_over_1", 17, 2, 1},
    {"slope_65535", 30, 65535, 1024},          {"slope_65534_kept", 30, 65534, 65534},
    {"slope_high_half", 30, 0x00010400u, 1024}, {"offset_over_60000", 32, 60001, 30000},
    {"offset_60000_kept", 32, 60000, 60000},   {"offset_negative", 32, 0xFFFFFFFFu, 30000},
};

TEST(DisplayChecks, EachCheckInTurn) {
  for (const CheckCase& c : kChecks) {
    SCOPED_TRACE(c.name);
    uint16_t block[34];
    for (int i = 0; i < 34; ++i) block[i] = static_cast<uint16_t>(1);
    block[4] = 100;  // every other word of the base block passes its check with 1
    // These words have no check, so they must come through unchanged.
    block[29] = block[18] = block[28] = 0xBEEF;
    // A valid 32-bit slope of 1024 and offset of 30000, each with a zero high half.
    block[30] = 1024, block[31] = 0, block[32] = 30000, block[33] = 0;
    if (c.word >= 30) {
      // The 32-bit cases split the value, with the low half first and the high half in the next
      // word.
      block[c.word] = static_cast<uint16_t>(c.value);
      block[c.word + 1] = static_cast<uint16_t>(c.value >> 16);
    } else {
      block[c.word] = static_cast<uint16_t>(c.value);
    }
    // Every word other than the tested one must keep its base value.
    uint16_t expected[34];
    std::memcpy(expected, block, sizeof block);
    expected[c.word] = static_cast<uint16_t>(c.expected);
    if (c.word >= 30) expected[c.word + 1] = static_cast<uint16_t>(c.expected >> 16);

    scaling::ApplyDisplayChecks(block, 2000, 1024);
    for (int i = 0; i < 34; ++i) EXPECT_EQ(block[i], expected[i]) << "word " << i;
  }
}

}  // namespace
