// Arithmetic of the raw-value strip chart: limits and zoom range around the set point, the
// output-value trace, and the history of measured samples with its thinning for long spans.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/strip_csv.h"
#include "core/strip_history.h"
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

namespace {

strip::Sample at(double t, double measured, double upper = 520, double lower = 480) {
  return strip::Sample{t, {upper, lower, 500, measured, measured}};
}

// Sized like the tool's own: too large for the stack.
strip::History g_history;
strip::Columns g_columns;
strip::Drawing g_drawing;

void reset(double span, int columns) {
  g_history.clear();
  g_columns.reset(span, columns);
}
void push(const strip::Sample& s) {
  g_history.push(s);
  g_columns.add(s);
}

}  // namespace

TEST(StripHistoryRing, KeepsTheNewestSamplesOldestFirstWhenFull) {
  reset(10, 100);
  EXPECT_EQ(g_history.firstAtOrAfter(0), 0);
  for (int i = 0; i < strip::kCapacity + 3; ++i) g_history.push(at(i, i));
  ASSERT_EQ(g_history.count, strip::kCapacity);
  EXPECT_EQ(g_history.at(0).t, 3);
  EXPECT_EQ(g_history.at(strip::kCapacity - 1).t, strip::kCapacity + 2);
  EXPECT_EQ(g_history.firstAtOrAfter(1000.5), 1001 - 3);
  EXPECT_EQ(g_history.firstAtOrAfter(1e9), strip::kCapacity);
}

// Only measured samples are drawn, oldest at the left, the newest at x = 0.
TEST(StripHistoryDrawing, AFewSamplesAreDrawnAsTheyAre) {
  reset(10, 400);
  strip::Draw(g_history, g_columns, g_drawing);
  for (int t = 0; t < strip::kTraces; ++t) EXPECT_EQ(g_drawing.count[t], 0);
  push(at(100.0, 510));
  push(at(100.5, 530));
  push(at(101.0, 470));
  strip::Draw(g_history, g_columns, g_drawing);
  for (int t = 0; t < strip::kTraces; ++t) {
    ASSERT_EQ(g_drawing.count[t], 3) << "trace " << t;
    EXPECT_EQ(std::vector<double>(g_drawing.x[t], g_drawing.x[t] + 3),
              (std::vector<double>{-1.0, -0.5, 0.0}));
  }
  EXPECT_FALSE(g_drawing.thinned);
  EXPECT_EQ(std::vector<double>(g_drawing.y[strip::kMeasured], g_drawing.y[strip::kMeasured] + 3),
            (std::vector<double>{510, 530, 470}));
  ASSERT_EQ(g_drawing.dots, 2);
  EXPECT_EQ(g_drawing.dotX[0], -0.5);
  EXPECT_EQ(g_drawing.dotY[0], 530);
  EXPECT_EQ(g_drawing.dotY[1], 470);
  // Samples older than the span are left out.
  push(at(111.0, 500));
  strip::Draw(g_history, g_columns, g_drawing);
  EXPECT_EQ(g_drawing.count[strip::kMeasured], 2);
  EXPECT_EQ(g_drawing.x[strip::kMeasured][0], -10.0);
}

// An hour at 26.7 samples a second on a 600-column plot: at most two points a column, every
// spike and every out-of-band value still shown, in the order they were taken.
TEST(StripHistoryDrawing, ALongHistoryIsThinnedToTheMinimumAndMaximumOfEachColumn) {
  const int columns = 600;
  reset(3600, columns);
  const double step = 1 / 26.7;
  const int samples = 96120;
  for (int i = 0; i < samples; ++i) {
    double m = 500 + (i % 7) - 3;
    if (i == 50000) m = 900;   // one spike above the band
    if (i == 50001) m = 100;   // and one below it, in the same column
    push(at(1000 + i * step, m));
  }
  strip::Draw(g_history, g_columns, g_drawing);
  EXPECT_TRUE(g_drawing.thinned);
  const int n = g_drawing.count[strip::kMeasured];
  EXPECT_LE(n, 2 * (columns + 1) + 1);  // and the newest sample
  EXPECT_GT(n, columns);
  const double* y = g_drawing.y[strip::kMeasured];
  EXPECT_EQ(*std::max_element(y, y + n), 900);
  EXPECT_EQ(*std::min_element(y, y + n), 100);
  const double* x = g_drawing.x[strip::kMeasured];
  EXPECT_TRUE(std::is_sorted(x, x + n));
  EXPECT_GE(x[0], -3600 - 3600.0 / columns);
  EXPECT_EQ(x[n - 1], 0.0);
  // A flat limit is one line from end to end.
  EXPECT_EQ(g_drawing.count[strip::kUpper], 2);
  ASSERT_EQ(g_drawing.dots, 2);
  EXPECT_EQ(g_drawing.dotY[0], 900);
  EXPECT_EQ(g_drawing.dotY[1], 100);
  EXPECT_LT(g_drawing.dotX[0], g_drawing.dotX[1]);

  // Another span or width: the columns are filled again from the history.
  const std::vector<double> before(x, x + n);
  g_columns.reset(600, 300);
  strip::Refill(g_history, g_columns);
  strip::Draw(g_history, g_columns, g_drawing);
  EXPECT_LE(g_drawing.count[strip::kMeasured], 2 * 301 + 1);
  EXPECT_GE(g_drawing.x[strip::kMeasured][0], -602.0);
  EXPECT_EQ(g_drawing.dots, 0);  // the spikes are older than ten minutes
}

}  // namespace

TEST(StripHistoryCsv, ExportsTheMeasuredSamplesOfTheSpanOldestFirst) {
  reset(10, 100);
  const char* header =
      "sample,time,seconds_before_newest,upper_px,lower_px,set_point_px,measured_px,output_px\n";
  EXPECT_EQ(strip::HistoryCsv(g_history, 10, 1.8e9), header);
  push(at(100.0, 505));
  push(at(105.0, 530));
  push(at(112.0, 470));
  // The newest sample taken at 2027-01-15T08:00:00Z (1.8e9 s): the one 7 s before it at :53.
  EXPECT_EQ(strip::HistoryCsv(g_history, 10, 1.8e9),
            std::string(header) +
                "1,2027-01-15T07:59:53.000Z,7.000,520,480,500,530,530\n"
                "2,2027-01-15T08:00:00.000Z,0.000,520,480,500,470,470\n");
}
