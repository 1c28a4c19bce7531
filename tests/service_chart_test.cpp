// The service's control chart without a fixed baseline: nothing is judged until the first
// hour of rows is whole, then its limits judge each closed minute; an hour with too few
// minutes is given up for the next; a silent line's last minute is judged by the clock.
#include <gtest/gtest.h>

#include "serve/control_chart.h"

namespace {

constexpr int64_t kStart = 1797501600;  // 2026-12-17T10:00:00Z, a minute's start

// Ten seconds of four replies around `mean` in minute `m` after kStart.
void feedMinute(ControlChart& chart, int m, double mean) {
  for (int s = 0; s < 10; ++s) {
    history::SecondRow r;
    r.second = kStart + m * 60 + s;
    r.count = 4;
    r.mean = mean + ((s * 7 + m * 3) % 5 - 2) * 0.1;
    r.sumSquares = r.count * (r.mean * r.mean + 0.25);
    r.min = static_cast<uint16_t>(r.mean - 1);
    r.max = static_cast<uint16_t>(r.mean + 2);
    chart.add(r);
  }
}

class ChartWithoutBaseline : public ::testing::Test {
 protected:
  std::vector<spc::Violation> seen;
  ControlChart chart{[this](const spc::Violation& v) { seen.push_back(v); }};
};

TEST_F(ChartWithoutBaseline, JudgesOnlyOnceTheFirstHourIsWhole) {
  for (int m = 0; m < 60; ++m) feedMinute(chart, m, 350.0);
  EXPECT_FALSE(chart.judging());
  EXPECT_FALSE(chart.outOfControl());
  feedMinute(chart, 60, 350.0);
  ASSERT_TRUE(chart.judging());
  EXPECT_TRUE(seen.empty());
  // A shifted minute closes when the next begins: rule 1, and the input follows.
  feedMinute(chart, 61, 380.0);
  EXPECT_FALSE(chart.outOfControl());  // still open
  feedMinute(chart, 62, 350.0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().rule, 1);
  EXPECT_EQ(seen.front().minute, kStart / 60 + 61);
  EXPECT_TRUE(chart.outOfControl());
  // The line falls silent: its last minute (back at the centre) is judged by the clock.
  chart.closeBefore(kStart + 63 * 60 + 5);
  EXPECT_FALSE(chart.outOfControl());
}

TEST_F(ChartWithoutBaseline, AnHourWithTooFewMinutesIsGivenUpForTheNext) {
  for (int m : {0, 20, 40}) feedMinute(chart, m, 350.0);
  feedMinute(chart, 61, 350.0);
  EXPECT_FALSE(chart.judging());
  EXPECT_NE(chart.takeLearnFailure().find("at least"), std::string::npos);
  EXPECT_EQ(chart.takeLearnFailure(), "");  // told once
  // The next hour counts from minute 61.
  for (int m = 62; m < 121; ++m) feedMinute(chart, m, 350.0);
  EXPECT_FALSE(chart.judging());
  feedMinute(chart, 121, 350.0);
  EXPECT_TRUE(chart.judging());
  EXPECT_TRUE(seen.empty());
}

TEST_F(ChartWithoutBaseline, FixedLimitsJudgeAtOnceAndClearingThemLearnsAgain) {
  spc::Limits limits = spc::LimitsFromAverages(spc::ChartKind::MeanStdDev, 350.0, 0.5, 20);
  chart.setLimits(&limits);
  ASSERT_TRUE(chart.judging());
  feedMinute(chart, 0, 380.0);
  feedMinute(chart, 1, 350.0);
  EXPECT_TRUE(chart.outOfControl());
  chart.setLimits(nullptr);
  EXPECT_FALSE(chart.judging());
  EXPECT_FALSE(chart.outOfControl());
}

}  // namespace
