// The Western Electric rules over a series of minute means, each with a series that just
// trips it and one that just does not, and the online monitor that judges a minute as soon as
// the next one begins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/spc.h"

namespace {

// A series of z values (the mean's distance from the centre line in its own sigma) and the
// violations wanted, as "rule@point side" in the order found.
struct RuleCase {
  const char* name;
  std::vector<double> z;
  std::vector<std::string> wanted;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Found(const std::vector<double>& z) {
  spc::RuleChecker checker;
  std::vector<std::string> found;
  for (size_t i = 0; i < z.size(); ++i)
    for (const spc::Violation& v : checker.add(static_cast<int64_t>(i), 500 + z[i], z[i]))
      found.push_back(std::to_string(v.rule) + "@" + std::to_string(v.minute) + " " +
                      spc::SideText(v.side));
  return found;
}

const RuleCase kRuleCases[] = {
    {"Rule1TripsJustBeyond3", {0.5, 3.01}, {"1@1 above"}},
    {"Rule1NotOn3Itself", {0.5, 3.0, -2.99}, {}},
    {"Rule1Below", {-3.2}, {"1@0 below"}},
    {"Rule2NotWhenTheTwoLieFourApart", {2.1, 0.3, -0.5, 2.1}, {}},
    {"Rule2TripsWithOneBetween", {2.1, -0.5, 2.1}, {"2@2 above"}},
    {"Rule2NotOnOppositeSides", {2.1, -2.1, 0.5}, {}},
    {"Rule2NotAt2Itself", {2.0, 2.1, 0.1}, {}},
    {"Rule2Below", {-2.5, -2.5}, {"2@1 below"}},
    {"Rule3FourOfFiveBeyond1", {1.1, 1.1, -0.2, 1.1, 1.1}, {"3@4 above"}},
    {"Rule3NotThreeOfFive", {1.1, 1.1, -0.2, 0.9, 1.1}, {}},
    {"Rule3NotWhenTheFourSpreadOverSix", {1.1, 1.1, 0.2, 0.3, 1.1, 1.1}, {}},
    {"Rule4EightOnOneSide", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, {"4@7 above"}},
    {"Rule4NotSevenThenOther", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, -0.1}, {}},
    {"Rule4CentreLineBreaksTheRun", {-0.1, -0.1, -0.1, -0.1, 0.0, -0.1, -0.1, -0.1, -0.1}, {}},
    {"Rule4NamedAgainWhileItHolds",
     {-0.1, -0.1, -0.1, -0.1, -0.1, -0.1, -0.1, -0.1, -0.1},
     {"4@7 below", "4@8 below"}},
    // One point can complete several patterns: all are named, in rule order.
    {"OnePointSeveralRules", {0.5, 0.5, 0.5, 0.5, 1.5, 1.5, 2.5, 3.5},
     {"2@7 above", "3@7 above", "1@7 above", "4@7 above"}},
};

class WesternElectric : public ::testing::TestWithParam<RuleCase> {};

TEST_P(WesternElectric, NamesRulePointAndSide) {
  std::vector<std::string> wanted = GetParam().wanted;
  std::vector<std::string> found = Found(GetParam().z);
  std::sort(wanted.begin(), wanted.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, wanted);
}

INSTANTIATE_TEST_SUITE_P(Rules, WesternElectric, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows of one second each with `count` replies around `mean`; limits centre 500, sigma 2.
history::SecondRow Row(int64_t second, int count, double mean) {
  history::SecondRow r;
  r.second = second;
  r.count = count;
  r.mean = mean;
  r.min = static_cast<uint16_t>(mean - 2);
  r.max = static_cast<uint16_t>(mean + 2);
  r.sumSquares = count * (mean * mean + 4.0);  // spread of 2 px about the mean
  r.setPoint = 500;
  r.tolerance = 20;
  return r;
}

spc::Limits Around500() {
  spc::Limits l;
  l.kind = spc::ChartKind::MeanStdDev;
  l.centre = 500;
  l.sigma = 2;  // with 100 replies a minute: sigma of the mean 0.2 px
  return l;
}

constexpr int64_t kT0 = 1797487200;

// The monitor names a violation when the next minute begins (not before: the minute might
// still come back), or when the clock passes a silent minute; it agrees with the batch check
// over the same rows, and a row of a minute already judged is not folded into it.
TEST(OnlineMonitor, JudgesEachMinuteWhenTheNextBeginsAndAgreesWithTheBatch) {
  std::vector<history::SecondRow> rows;
  // Minutes 0..2 at the centre, minute 3 at +1 px (z = 5: rule 1), minute 4 at the centre.
  const double means[5] = {500, 500, 500, 501, 500};
  for (int m = 0; m < 5; ++m)
    for (int s = 0; s < 60; s += 30) rows.push_back(Row(kT0 + 60 * m + s, 50, means[m]));
  spc::OnlineMonitor monitor(Around500());
  std::vector<spc::Violation> seen;
  for (const history::SecondRow& r : rows) {
    const std::vector<spc::Violation> v = monitor.add(r);
    if (r.second < kT0 + 240) {
      EXPECT_TRUE(v.empty()) << "minute 3 not yet closed at " << r.second;
    }
    if (r.second == kT0 + 240) {
      ASSERT_EQ(v.size(), 1u) << "the first row of minute 4 closes minute 3";
      EXPECT_EQ(v[0].rule, 1);
      EXPECT_EQ(v[0].minute, kT0 / 60 + 3);
      EXPECT_EQ(monitor.lastClosed().n, 100);
      // The text an event or an MQTT alarm carries.
      EXPECT_EQ(spc::DescribeViolation(v[0], 3600),
                "rule 1 above at 2026-12-17 07:03 (UTC+01:00): one point beyond 3 sigma; minute "
                "mean 501.00 px, +5.0 sigma of the mean");
    }
    seen.insert(seen.end(), v.begin(), v.end());
  }
  // A late row of minute 2 changes nothing.
  EXPECT_TRUE(monitor.add(Row(kT0 + 150, 50, 520)).empty());
  EXPECT_EQ(monitor.lateRows(), 1);
  // The line falls silent: the clock still closes minute 4.
  EXPECT_TRUE(monitor.closeBefore(kT0 + 299).empty());
  EXPECT_EQ(monitor.closedMinutes(), 4);
  monitor.closeBefore(kT0 + 300);
  EXPECT_EQ(monitor.closedMinutes(), 5);

  const std::vector<spc::Violation> batch =
      spc::CheckRules(spc::MinuteSubgroups(rows), Around500());
  ASSERT_EQ(batch.size(), seen.size());
  for (size_t i = 0; i < batch.size(); ++i) {
    EXPECT_EQ(batch[i].rule, seen[i].rule);
    EXPECT_EQ(batch[i].minute, seen[i].minute);
  }
}

// A minute of few replies is judged by wider limits: the same 1 px off is rule 1 for a minute
// of 100 replies (z = 5) and nothing for a minute of 4 (z = 1).
TEST(OnlineMonitor, FewRepliesAreJudgedByWiderLimits) {
  spc::OnlineMonitor monitor(Around500());
  monitor.add(Row(kT0, 4, 501));
  EXPECT_TRUE(monitor.add(Row(kT0 + 60, 100, 501)).empty());
  const std::vector<spc::Violation> v = monitor.add(Row(kT0 + 120, 100, 500));
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].minute, kT0 / 60 + 1);
}

}  // namespace
