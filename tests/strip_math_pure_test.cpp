// Arithmetic of the raw-value strip chart: limits and zoom range around the set point, the
// output-value trace, and the in-place history shift.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/strip_math.h"

namespace {

struct LimitCase {
  const char* name;
  int p9, p10, mvalue, virt;
  strip::Limits expected;  // hi, lo, sp, ymin, ymax
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

const LimitCase kLimitCases[] = {
    {"Tolerance49SpansPlusMinus200", 500, 49, 500, 1024, {549, 451, 500, 300, 700}},
    {"Tolerance50SpansFourTolerances", 500, 50, 500, 1024, {550, 450, 500, 300, 700}},
    {"Tolerance60SpansFourTolerances", 500, 60, 500, 1024, {560, 440, 500, 260, 740}},
    {"Tolerance49MvalueAboveAddsMargin100", 500, 49, 750, 1024, {549, 451, 500, 300, 850}},
    {"Tolerance50MvalueAboveAddsMargin200", 500, 50, 750, 1024, {550, 450, 500, 300, 950}},
    {"Tolerance49MvalueBelowAddsMargin100", 500, 49, 250, 1024, {549, 451, 500, 150, 700}},
    {"Tolerance50MvalueBelowAddsMargin200", 500, 50, 250, 1024, {550, 450, 500, 50, 700}},
    {"MvalueFarAboveIsClampedToTheRange", 500, 49, 1000, 1024, {549, 451, 500, 300, 1023}},
    {"ToleranceAboveSetPointClampsLowerLimitTo1", 30, 50, 30, 1024, {80, 1, 30, 1, 230}},
    {"UpperLimitPastTheRangeIsClamped", 1000, 49, 1000, 1024, {1023, 951, 1000, 800, 1023}},
    {"MvalueAtTheBoundaryKeepsTheRange", 500, 49, 700, 1024, {549, 451, 500, 300, 700}},
};

class StripLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(StripLimits, AsComputed) {
  const LimitCase& c = GetParam();
  const strip::Limits l = strip::ComputeLimits(c.p9, c.p10, c.mvalue, c.virt);
  EXPECT_EQ(l.hi, c.expected.hi);
  EXPECT_EQ(l.lo, c.expected.lo);
  EXPECT_EQ(l.sp, c.expected.sp);
  EXPECT_EQ(l.ymin, c.expected.ymin);
  EXPECT_EQ(l.ymax, c.expected.ymax);
}

INSTANTIATE_TEST_SUITE_P(AroundTolerance50, StripLimits, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StripOutputValue, FollowsTheAnalogOutputMode) {
  // Mvalue 300, anaMax 400, anaMin 200, range 1024.
  const int expected[9] = {300, 300, 400, 200, 300, 400, 200, 300, 0};
  for (int mode = 0; mode < 9; ++mode)
    EXPECT_EQ(strip::OutputValue(mode, 300, 400, 200, 1024), expected[mode]) << "mode " << mode;
  EXPECT_EQ(strip::OutputValue(65535, 300, 400, 200, 1024), 0);
  // An empty minimum (the top of the range) is drawn at the bottom.
  EXPECT_EQ(strip::OutputValue(3, 300, 400, 1023, 1024), 1);
  EXPECT_EQ(strip::OutputValue(6, 300, 400, 1023, 1024), 1);
  EXPECT_EQ(strip::OutputValue(3, 300, 400, 1024, 1024), 1024);
}

TEST(StripHistoryShift, DropsTheOldestSampleAndAppendsAtTheEnd) {
  std::vector<double> h(strip::kHistory, 0.0);
  for (int i = 0; i < strip::kHistory; ++i) h[i] = i + 1;
  strip::PushSample(h.data(), {11, 12, 13, 0, 0}, 14, 15);
  for (int i = 0; i < strip::kHistory - 5; ++i) ASSERT_EQ(h[i], i + 6) << i;
  EXPECT_EQ(std::vector<double>(h.end() - 5, h.end()), (std::vector<double>{11, 12, 13, 14, 15}));

  // From an empty history, the older part stays 0 until 100 samples have come.
  std::fill(h.begin(), h.end(), 0.0);
  strip::PushSample(h.data(), {11, 12, 13, 0, 0}, 14, 15);
  EXPECT_TRUE(std::all_of(h.begin(), h.end() - 5, [](double v) { return v == 0.0; }));

  std::vector<double> s{1, 2, 3, 4};
  strip::Shift(s.data(), 4, 1);
  EXPECT_EQ(s, (std::vector<double>{0, 1, 2, 3}));
  strip::Shift(s.data(), 4, -2);
  EXPECT_EQ(s, (std::vector<double>{2, 3, 0, 0}));
  strip::Shift(s.data(), 4, 9);
  EXPECT_EQ(s, (std::vector<double>{0, 0, 0, 0}));
}

}  // namespace
