// The straight-line fit and the encoding of a fitted line into the sensor's slope and offset
// values, with the refusals that keep a line the 16-bit words cannot carry off the line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/cal_encoding.h"
#include "core/line_fit.h"

namespace {

TEST(LineFit, TwoReferenceObjectsGiveTheLineThroughBoth) {
  // Two points always fit exactly: slope = (21960 − 7960) / (662 − 241) = 14000 / 421 ≈ 33.2541567
  // and intercept = 7960 − slope · 241 ≈ −54.2517814, so both fitted values equal the given y and
  // the mean squared error is 0.
  const double x[2] = {241.0, 662.0};
  const double y[2] = {7960.0, 21960.0};
  // The error starts at −1 so that an actual write of 0 can be seen.
  double fitted[2] = {}, slope = 0, intercept = 0, mse = -1;
  ASSERT_EQ(LinFit(x, y, 2, fitted, &slope, &intercept, &mse), 1);
  EXPECT_NEAR(slope, 33.2541567, 1e-7);
  EXPECT_NEAR(intercept, -54.2517814, 1e-7);
  EXPECT_NEAR(fitted[0], 7960.0, 1e-9);
  EXPECT_NEAR(fitted[1], 21960.0, 1e-9);
  EXPECT_NEAR(mse, 0.0, 1e-12);
}

TEST(LineFit, PointOrderDoesNotMatter) {
  const double x[2] = {662.0, 241.0};
  const double y[2] = {21960.0, 7960.0};
  double slope = 0, intercept = 0;
  // Passing null for the fitted values and the error must still give slope and intercept.
  ASSERT_EQ(LinFit(x, y, 2, nullptr, &slope, &intercept, nullptr), 1);
  EXPECT_NEAR(slope, 33.2541567, 1e-7);
  EXPECT_NEAR(intercept, -54.2517814, 1e-7);
}

TEST(LineFit, LeastSquaresOverThreePoints) {
  // With means x̄ = 1 and ȳ = 2, Σ(x−x̄)(y−ȳ) = 1 and Σ(x−x̄)² = 2, so the slope is 0.5 and the
  // intercept is 2 − 0.5 = 1.5; the residuals −0.5, 1 and −0.5 square to 1.5, and dividing by n =
  // 3 gives 0.5.
  const double x[3] = {0.0, 1.0, 2.0};
  const double y[3] = {1.0, 3.0, 2.0};
  double fitted[3] = {}, slope = 0, intercept = 0, mse = 0;
  ASSERT_EQ(LinFit(x, y, 3, fitted, &slope, &intercept, &mse), 1);
  EXPECT_DOUBLE_EQ(slope, 0.5);
  EXPECT_DOUBLE_EQ(intercept, 1.5);
  EXPECT_DOUBLE_EQ(fitted[2], 2.5);
  EXPECT_DOUBLE_EQ(mse, 0.5);
}

// Guards the mended fault: the textbook denominator n·Σx² − (Σx)² is 0 here and the fit
// divided by it.
TEST(LineFit, RefusesPointsWithoutALineAndLeavesOutputsAlone) {
  const double same[2] = {400.0, 400.0};
  const double y[2] = {7960.0, 21960.0};
  const double nan2[2] = {std::numeric_limits<double>::quiet_NaN(), 1.0};
  // Non-zero starting values show that a refused fit writes neither output.
  double slope = 7.0, intercept = 8.0;
  EXPECT_EQ(LinFit(same, y, 2, nullptr, &slope, &intercept, nullptr), 0);
  // A single point is refused, as are the equal x values above and the NaN below.
  EXPECT_EQ(LinFit(y, y, 1, nullptr, &slope, &intercept, nullptr), 0);
  EXPECT_EQ(LinFit(nan2, y, 2, nullptr, &slope, &intercept, nullptr), 0);
  EXPECT_EQ(slope, 7.0);
  EXPECT_EQ(intercept, 8.0);
}

// Measured values far from 0 with a small spread: sums of squares lose the difference, sums
// about the means keep it.
TEST(LineFit, KeepsPrecisionForLargeMeasuredValues) {
  const double x[2] = {1.0e8, 1.0e8 + 1.0};
  const double y[2] = {0.0, 1.0};
  double slope = 0, intercept = 0;
  ASSERT_EQ(LinFit(x, y, 2, nullptr, &slope, &intercept, nullptr), 1);
  EXPECT_DOUBLE_EQ(slope, 1.0);
  EXPECT_DOUBLE_EQ(intercept, -1.0e8);
}

struct EncodeCase {
  const char* name;
  double slope;
  double intercept;
  uint16_t ccdtype;
  CalEncodeResult result;
  uint32_t slopeValue;   // when accepted
  uint32_t offsetValue;  // when accepted
};

// The start line passes through (241, 7960) and (662, 21960), the same line as the first fit test.
const double kStartSlope = 14000.0 / 421.0;
const double kStartIntercept = 7960.0 - kStartSlope * 241.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The values show the slope scaled by 1024 (512 for type 104) and the offset as 30000 + intercept,
// both truncated. For the start line, 33.254 · 1024 = 34052.06 gives 34052 and 29945.75 gives
// 29945; 30000 − 0.5 gives 29999. Slope values of 65535 and above are refused, as are offsets
// below 0 or above 60000.
const EncodeCase kEncodeCases[] = {
    {"StartValuesTruncateNotRound", kStartSlope, kStartIntercept, 1, CAL_ENCODE_OK, 34052, 29945},
    {"CcdType104ScalesBy512", kStartSlope, kStartIntercept, 104, CAL_ENCODE_OK, 17026, 29945},
    {"SlightlyNegativeInterceptTruncatesTowardZero", 1.0, -0.5, 1, CAL_ENCODE_OK, 1024, 29999},
    {"LowestOffsetValue", 1.0, -30000.0, 1, CAL_ENCODE_OK, 1024, 0},
    {"HighestOffsetValue", 1.0, 30000.0, 1, CAL_ENCODE_OK, 1024, 60000},
    {"HighestSlopeValue", 65534.0 / 1024.0, 0.0, 1, CAL_ENCODE_OK, 65534, 30000},
    {"NegativeSlopeRefused", -0.5, 0.0, 1, CAL_SLOPE_OUT_OF_RANGE, 0, 0},
    {"SlopeBeyond16BitsRefused", 64.0, 0.0, 1, CAL_SLOPE_OUT_OF_RANGE, 0, 0},
    {"SlopeThePanelResetsRefused", 65535.0 / 1024.0, 0.0, 1, CAL_SLOPE_OUT_OF_RANGE, 0, 0},
    {"SlopeBeyond16BitsOnType104Refused", 128.0, 0.0, 104, CAL_SLOPE_OUT_OF_RANGE, 0, 0},
    {"SlopeNotANumberRefused", kNaN, 0.0, 1, CAL_SLOPE_OUT_OF_RANGE, 0, 0},
    {"OffsetBelowZeroRefused", 1.0, -30001.0, 1, CAL_OFFSET_OUT_OF_RANGE, 0, 0},
    {"OffsetAbove60000Refused", 1.0, 30001.0, 1, CAL_OFFSET_OUT_OF_RANGE, 0, 0},
    {"OffsetBeyond16BitsRefused", 1.0, 40000.0, 1, CAL_OFFSET_OUT_OF_RANGE, 0, 0},
    {"OffsetNotANumberRefused", 1.0, kNaN, 1, CAL_OFFSET_OUT_OF_RANGE, 0, 0},
};

class CalEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(CalEncoding, EncodesOrRefuses) {
  const EncodeCase& c = GetParam();
  // These sentinel values reveal any write that a refused case makes.
  uint32_t s = 0xDEADBEEF, o = 0xDEADBEEF;
  EXPECT_EQ(EncodeCalibration(c.slope, c.intercept, c.ccdtype, &s, &o), c.result);
  if (c.result == CAL_ENCODE_OK) {
    EXPECT_EQ(s, c.slopeValue);
    EXPECT_EQ(o, c.offsetValue);
  } else {
    // A refused line leaves the values alone: nothing half-encoded can be sent.
    EXPECT_EQ(s, 0xDEADBEEFu);
    EXPECT_EQ(o, 0xDEADBEEFu);
  }
}

// The name generator turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(Cases, CalEncoding, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
