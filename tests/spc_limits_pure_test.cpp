// Control limits and capability from minute subgroups: the constants table, a published worked
// example, a small stretch of per-second rows worked by hand, the chart chosen by subgroup
// size, and the cases where no limits or no index can honestly be given.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/spc.h"
#include "core/spc_constants.h"
#include "tests/support/hand_worked_minutes.h"

namespace {

using history::SecondRow;

// 2026-12-17 06:00:00 UTC, on a minute boundary.
constexpr int64_t kT0 = 1797487200;

// One second of three replies with set point 500 px and tolerance 10 px.
SecondRow Second(int64_t second, int a, int b, int c) {
  SecondRow r;
  r.second = second;
  r.count = 3;
  r.min = static_cast<uint16_t>(std::min({a, b, c}));
  r.max = static_cast<uint16_t>(std::max({a, b, c}));
  r.mean = (a + b + c) / 3.0;
  r.sumSquares = double(a) * a + double(b) * b + double(c) * c;
  r.inTolerance = 3;
  r.setPoint = 500;
  r.tolerance = 10;
  return r;
}

// A typo in the table would shift every limit drawn from that row. c4 follows from the gamma
// function, A3 = 3 / (c4 sqrt n), B4 = 1 + 3 sqrt(1 - c4^2) / c4 and A2 = 3 / (d2 sqrt n); the
// printed digits must agree with them to their last place. (D3 and D4 rest on d3, which needs
// a double integral; they were checked numerically when the table was typed in.)
TEST(SpcConstants, TheTableAgreesWithTheFormulasItWasRoundedFrom) {
  for (int n = 2; n <= spc::kRangeTableMax; ++n) {
    const spc::StdDevConstants s = spc::StdDevConstantsFor(n);
    const spc::RangeConstants r = spc::RangeConstantsFor(n);
    ASSERT_TRUE(s.known && r.known) << n;
    const double c4 = spc::C4Exact(n), root = std::sqrt(double(n));
    EXPECT_NEAR(s.c4, c4, 0.00006) << "c4, n = " << n;
    EXPECT_NEAR(s.a3, 3 / (c4 * root), 0.0006) << "A3, n = " << n;
    EXPECT_NEAR(s.b4, 1 + 3 * std::sqrt(1 - c4 * c4) / c4, 0.0006) << "B4, n = " << n;
    EXPECT_NEAR(s.b3, std::max(0.0, 1 - 3 * std::sqrt(1 - c4 * c4) / c4), 0.0006) << "B3, n = " << n;
    // d2 itself is rounded to three places, which moves 3 / (d2 sqrt n) by up to 0.0009.
    EXPECT_NEAR(r.a2, 3 / (r.d2 * root), 0.001) << "A2, n = " << n;
  }
  // Beyond the table the formulas carry on where it ends, and do not overflow for a minute of
  // thousands of replies.
  EXPECT_NEAR(spc::StdDevConstantsFor(26).c4, 0.9900, 0.0001);
  EXPECT_NEAR(spc::StdDevConstantsFor(3000).c4, 1.0, 0.0001);
  EXPECT_NEAR(spc::StdDevConstantsFor(3000).a3, 3 / std::sqrt(3000.0), 0.0001);
  EXPECT_FALSE(spc::RangeConstantsFor(26).known);
  EXPECT_FALSE(spc::RangeConstantsFor(1).known);
}

// The textbook example of 25 subgroups of 5 (piston-ring diameters, mm): grand mean 74.001,
// mean range 0.023. UCL = 74.001 + 0.577 * 0.023 = 74.014, LCL = 73.988; the range chart
// runs from 0 (D3 = 0) to 2.114 * 0.023 = 0.049.
TEST(SpcLimits, PublishedMeanAndRangeExample) {
  const spc::Limits l = spc::LimitsFromAverages(spc::ChartKind::MeanRange, 74.001, 0.023, 5);
  const spc::PointLimits p = spc::LimitsAt(l, 5);
  EXPECT_NEAR(p.upper, 74.014, 0.0005);
  EXPECT_NEAR(p.lower, 73.988, 0.0005);
  EXPECT_NEAR(p.centre, 74.001, 1e-9);
  ASSERT_TRUE(p.spreadJudged);
  EXPECT_NEAR(p.spreadUpper, 0.049, 0.0005);
  EXPECT_EQ(p.spreadLower, 0.0);
  EXPECT_NEAR(p.spreadCentre, 0.023, 1e-9);
}

// Five minutes, each of two seconds of three replies (n = 6), worked by hand:
//   minute  replies                          sum   mean    range
//   0       499 500 501 | 500 501 502        3003  500.5   3
//   1       500 500 501 | 501 501 503        3006  501.0   3
//   2       498 500 500 | 499 500 503        3000  500.0   5
//   3       501 502 502 | 502 503 502        3012  502.0   2
//   4       499 500 500 | 501 500 500        3000  500.0   2
// n = 6 <= 10: the range chart. Grand mean 2503.5 / 5 = 500.7, R-bar = 15 / 5 = 3.0.
// A2(6) = 0.483: UCL = 500.7 + 1.449 = 502.149, LCL = 499.251. D4(6) = 2.004: UCL_R = 6.012.
// sigma within = R-bar / d2(6) = 3.0 / 2.534 = 1.18390 px.
// Limits 500 +/- 10: Cp = 20 / (6 * 1.18390) = 2.8156, Cpk = (510 - 500.7) / (3 * 1.18390) =
// 2.6185. Overall: sum of (x - 500.7)^2 over the 30 replies = 46.3, s = sqrt(46.3 / 29) =
// 1.26355: Pp = 2.6381, Ppk = 2.4534.
// Minute 5 (503 504 504 | 503 504 504, mean 503.667) lies above the UCL: rule 1, above.
// An hour after the first minute comes one minute far off, beyond the first hour's baseline.
class HandWorkedStretch : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& minutes = spctest::kHandWorkedMinutes;
    // Seconds given newest first within each minute: the pooling must not care.
    for (int m = 0; m < 6; ++m)
      for (int s = 1; s >= 0; --s)
        rows.push_back(Second(kT0 + 60 * m + 7 * s, minutes[m][s][0], minutes[m][s][1],
                              minutes[m][s][2]));
    const auto& far = spctest::kFarOffMinute;
    rows.push_back(Second(kT0 + 3600, far[0], far[1], far[2]));
  }
  std::vector<SecondRow> rows;
};

TEST_F(HandWorkedStretch, SubgroupsLimitsAndCapabilityAsWorkedByHand) {
  const std::vector<spc::Subgroup> groups = spc::MinuteSubgroups(rows);
  ASSERT_EQ(groups.size(), 7u);
  const double means[5] = {500.5, 501.0, 500.0, 502.0, 500.0}, ranges[5] = {3, 3, 5, 2, 2};
  for (int m = 0; m < 5; ++m) {
    EXPECT_EQ(groups[m].minute, kT0 / 60 + m);
    EXPECT_EQ(groups[m].n, 6);
    EXPECT_NEAR(groups[m].mean, means[m], 1e-9) << "minute " << m;
    EXPECT_NEAR(groups[m].range, ranges[m], 1e-9) << "minute " << m;
  }
  // Minute 0's s: deviations -1.5 -0.5 0.5 -0.5 0.5 1.5, squares 5.5, s = sqrt(5.5 / 5).
  EXPECT_NEAR(groups[0].s, std::sqrt(1.1), 1e-9);

  spc::Limits l;
  std::string error;
  ASSERT_TRUE(spc::ComputeBaseline(groups, {true, kT0, kT0 + 300}, &l, &error)) << error;
  EXPECT_EQ(l.kind, spc::ChartKind::MeanRange);
  EXPECT_EQ(l.minutes, 5);
  EXPECT_NEAR(l.centre, 500.7, 1e-9);
  EXPECT_NEAR(l.sigma, 3.0 / 2.534, 1e-9);
  const spc::PointLimits p = spc::LimitsAt(l, 6);
  EXPECT_NEAR(p.upper, 502.149, 1e-6);
  EXPECT_NEAR(p.lower, 499.251, 1e-6);
  EXPECT_NEAR(p.spreadUpper, 6.012, 1e-6);
  EXPECT_EQ(p.spreadLower, 0.0);

  const spc::Capability c = spc::CapabilityOf(groups, l.kind, kT0, kT0 + 300);
  ASSERT_TRUE(c.withinValid && c.overallValid) << c.none;
  EXPECT_EQ(c.n, 30);
  EXPECT_EQ(std::string(c.sigmaWithinName), "R-bar/d2");
  EXPECT_NEAR(c.cp, 2.8156, 0.0001);
  EXPECT_NEAR(c.cpk, 2.6185, 0.0001);
  EXPECT_NEAR(c.sigmaOverall, 1.26355, 0.00001);
  EXPECT_NEAR(c.pp, 2.6381, 0.0001);
  EXPECT_NEAR(c.ppk, 2.4534, 0.0001);

  const std::vector<spc::Violation> v = spc::CheckRules(groups, l);
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v[0].rule, 1);
  EXPECT_EQ(v[0].minute, kT0 / 60 + 5);
  EXPECT_EQ(v[0].side, spc::Side::Above);
}

// Without a fixed range the baseline is the first hour of the data: the six minutes, not the
// far-off minute an hour later.
TEST_F(HandWorkedStretch, TheDefaultBaselineIsTheFirstHour) {
  const std::vector<spc::Subgroup> groups = spc::MinuteSubgroups(rows);
  spc::Limits l;
  std::string error;
  ASSERT_TRUE(spc::ComputeBaseline(groups, {}, &l, &error)) << error;
  EXPECT_EQ(l.from, kT0);
  EXPECT_EQ(l.to, kT0 + 3600);
  EXPECT_EQ(l.minutes, 6);
  EXPECT_NEAR(l.centre, (2503.5 + 503 + 2.0 / 3) / 6, 1e-9);
}

// A report over the hand-worked stretch: hours from its start, the shift's capability, the
// violation, and the newest set point and tolerance.
TEST_F(HandWorkedStretch, ShiftReportGathersHoursShiftAndViolations) {
  spc::Limits l;
  std::string error;
  ASSERT_TRUE(spc::ComputeBaseline(spc::MinuteSubgroups(rows), {true, kT0, kT0 + 300}, &l, &error));
  spc::ReportRequest request;
  request.sensor = "line 3";
  request.from = kT0;
  request.to = kT0 + 2 * 3600 + 1800;
  request.baseline = &l;
  spc::ShiftReport r;
  ASSERT_TRUE(spc::BuildShiftReport(rows, request, &r, &error)) << error;
  EXPECT_EQ(r.subgroups.size(), 7u);
  ASSERT_EQ(r.hours.size(), 3u);  // the last one half an hour
  EXPECT_EQ(r.hours[2].to, request.to);
  EXPECT_EQ(r.hours[0].minutes, 6);
  EXPECT_TRUE(r.hours[0].withinValid);
  EXPECT_FALSE(r.hours[1].withinValid);
  EXPECT_EQ(r.hours[1].none, "fewer than 5 minutes");
  EXPECT_EQ(r.hours[2].none, "no replies");
  EXPECT_EQ(r.whole.minutes, 7);
  EXPECT_EQ(r.setPoint, 500);
  EXPECT_FALSE(r.limitsChanged);
  EXPECT_FALSE(r.violations.empty());
}

// A few replies a minute go on a range chart, many on an s chart; the decision is the
// baseline's median size, so one odd minute does not flip it.
TEST(SpcLimits, ChartFollowsTheMedianSubgroupSize) {
  struct Case {
    const char* name;
    std::vector<int> sizes;
    spc::ChartKind kind;
  };
  const Case cases[] = {
      {"ten replies a minute: range", {10, 10, 10, 10, 10}, spc::ChartKind::MeanRange},
      {"eleven replies a minute: s", {11, 11, 11, 11, 11}, spc::ChartKind::MeanStdDev},
      {"one large minute among small", {4, 4, 4, 4, 4, 600}, spc::ChartKind::MeanRange},
      {"hundreds a minute", {600, 590, 610, 600, 12}, spc::ChartKind::MeanStdDev},
  };
  for (const Case& c : cases) {
    std::vector<SecondRow> rows;
    for (size_t m = 0; m < c.sizes.size(); ++m) {
      // Each minute: half its replies at 499, half at 501 (odd sizes: one more at 501).
      SecondRow r;
      r.second = kT0 + 60 * int64_t(m);
      r.count = c.sizes[m];
      const int low = c.sizes[m] / 2, high = c.sizes[m] - low;
      r.min = 499;
      r.max = 501;
      r.mean = (499.0 * low + 501.0 * high) / r.count;
      r.sumSquares = 499.0 * 499 * low + 501.0 * 501 * high;
      rows.push_back(r);
    }
    spc::Limits l;
    std::string error;
    ASSERT_TRUE(spc::ComputeBaseline(spc::MinuteSubgroups(rows), {}, &l, &error)) << c.name;
    EXPECT_EQ(l.kind, c.kind) << c.name;
  }
}

// Each minute is judged by limits for its own size: a minute of 4 replies gets limits
// sqrt(100) = 10 times as wide as one of 400 (both from sigma = 2 px).
TEST(SpcLimits, UnequalSubgroupsGetLimitsForTheirOwnSize) {
  spc::Limits l;
  l.kind = spc::ChartKind::MeanStdDev;
  l.centre = 500;
  l.sigma = 2;
  const spc::PointLimits small = spc::LimitsAt(l, 4), large = spc::LimitsAt(l, 400);
  EXPECT_NEAR(small.upper - 500, 3.0, 0.005);  // A3(4) c4(4) sigma = 1.628 * 0.9213 * 2
  EXPECT_NEAR(large.upper - 500, 0.3, 0.0005);
  EXPECT_NEAR(large.spreadCentre, 2 * spc::C4Exact(400), 1e-9);
  EXPECT_LT(large.spreadLower, large.spreadCentre);
  EXPECT_GT(large.spreadLower, 0.0);
  // A range chart does not judge the spread of a minute past its table.
  l.kind = spc::ChartKind::MeanRange;
  EXPECT_FALSE(spc::LimitsAt(l, 26).spreadJudged);
  EXPECT_NEAR(spc::LimitsAt(l, 26).upper - 500, 3 * 2 / std::sqrt(26.0), 1e-9);
}

TEST(SpcLimits, BaselinesThatCannotGiveLimitsSaySo) {
  std::vector<SecondRow> rows;
  for (int m = 0; m < 4; ++m) rows.push_back(Second(kT0 + 60 * m, 499, 500, 501));
  std::vector<SecondRow> flat;
  for (int m = 0; m < 6; ++m) flat.push_back(Second(kT0 + 60 * m, 500, 500, 500));
  struct Case {
    const char* name;
    std::vector<SecondRow> rows;
    spc::BaselineRange range;
    const char* says;
  } cases[] = {
      {"no data", {}, {}, "no replies"},
      {"four minutes", rows, {}, "holds 4 minute(s)"},
      {"range after the data", flat, {true, kT0 + 3600, kT0 + 7200}, "holds 0 minute(s)"},
      {"range backwards", flat, {true, kT0 + 60, kT0}, "ends before it begins"},
      {"no spread", flat, {}, "did not vary"},
  };
  for (const Case& c : cases) {
    spc::Limits l;
    std::string error;
    EXPECT_FALSE(spc::ComputeBaseline(spc::MinuteSubgroups(c.rows), c.range, &l, &error)) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
}

// No index where none can be honest: a set point that moved within the stretch, or every
// reply alike.
TEST(SpcCapability, NoIndexAcrossAChangedSetPointOrWithoutSpread) {
  std::vector<SecondRow> moved, flat;
  for (int m = 0; m < 6; ++m) {
    moved.push_back(Second(kT0 + 60 * m, 499, 500, 502));
    flat.push_back(Second(kT0 + 60 * m, 500, 500, 500));
  }
  moved[4].setPoint = 510;  // a teach in minute 4
  const spc::Capability c =
      spc::CapabilityOf(spc::MinuteSubgroups(moved), spc::ChartKind::MeanRange, kT0, kT0 + 3600);
  EXPECT_FALSE(c.withinValid || c.overallValid);
  EXPECT_EQ(c.none, "set point or tolerance changed");
  const spc::Capability f =
      spc::CapabilityOf(spc::MinuteSubgroups(flat), spc::ChartKind::MeanRange, kT0, kT0 + 3600);
  EXPECT_FALSE(f.withinValid || f.overallValid);
  EXPECT_EQ(f.none, "no spread");
  EXPECT_EQ(f.mean, 500.0);
}

// A minute of thousands of replies far from zero: the s from sums of squares stays exact
// enough, and a minute of one value has s 0, not the square root of a rounding error.
TEST(SpcSubgroups, LargeMinutesKeepTheirSpread) {
  std::vector<SecondRow> rows;
  for (int s = 0; s < 60; ++s) {
    SecondRow r;
    r.second = kT0 + s;
    r.count = 100;  // 50 at 60000, 50 at 60002: s = 1.005 px
    r.min = 60000;
    r.max = 60002;
    r.mean = 60001;
    r.sumSquares = 50 * (60000.0 * 60000 + 60002.0 * 60002);
    rows.push_back(r);
  }
  SecondRow one;
  one.second = kT0 + 60;
  one.count = 1;
  one.min = one.max = 700;
  one.mean = 700;
  one.sumSquares = 490000;
  rows.push_back(one);
  SecondRow empty;
  empty.second = kT0 + 125;  // counts nothing: no subgroup
  rows.push_back(empty);
  const std::vector<spc::Subgroup> g = spc::MinuteSubgroups(rows);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].n, 6000);
  EXPECT_NEAR(g[0].s, std::sqrt(6000.0 / 5999), 1e-6);
  EXPECT_EQ(g[1].s, 0.0);
  EXPECT_EQ(g[1].range, 0.0);
}

}  // namespace
