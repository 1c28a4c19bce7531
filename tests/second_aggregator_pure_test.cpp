// The aggregator that turns replies into one history row per wall-clock second: what a row
// holds, when it is handed out, and what a lost line marks.
#include <gtest/gtest.h>

#include <vector>

#include "core/second_aggregator.h"

namespace {

// A reply at `micros` on the wall clock with measured value `mv`, set point `sp`, tolerance `tol`.
struct Reply {
  int64_t micros;
  uint16_t mv, sp, tol;
};
enum class End { None, Flush, Lost };

struct Case {
  const char* name;
  std::vector<Reply> replies;
  End end;
  std::vector<history::SecondRow> rows;  // handed out, in order
};

history::SecondRow Row(int64_t s, int n, uint16_t lo, uint16_t hi, double mean, double sq,
                       int inTol, uint16_t sp, uint16_t tol, bool connected = true) {
  history::SecondRow r;
  r.second = s;
  r.count = n;
  r.min = lo;
  r.max = hi;
  r.mean = mean;
  r.sumSquares = sq;
  r.inTolerance = inTol;
  r.setPoint = sp;
  r.tolerance = tol;
  r.connected = connected;
  return r;
}

const Case kCases[] = {
    {"NoReplyNoRow", {}, End::Flush, {}},
    {"OpenSecondStaysUntilALaterReply",
     {{10'000'000, 100, 100, 5}, {10'999'999, 102, 100, 5}}, End::None, {}},
    {"NextSecondHandsOutTheFinishedOne",
     {{10'000'000, 100, 100, 5}, {10'500'000, 110, 100, 5}, {11'000'000, 50, 100, 5}},
     End::None, {Row(10, 2, 100, 110, 105, 100.0 * 100 + 110 * 110, 1, 100, 5)}},
    {"SetPointAndToleranceOfTheNewestReply",
     {{7'100'000, 200, 190, 10}, {7'900'000, 200, 300, 20}}, End::Flush,
     {Row(7, 2, 200, 200, 200, 80000, 1, 300, 20)}},
    // Tolerance edge: |measured - set point| == tolerance is in, one more is out.
    {"ToleranceBoundIsInclusive",
     {{5'000'000, 95, 100, 5}, {5'100'000, 105, 100, 5}, {5'200'000, 106, 100, 5},
      {5'300'000, 94, 100, 5}},
     End::Flush, {Row(5, 4, 94, 106, 100, 95.0 * 95 + 105 * 105 + 106 * 106 + 94 * 94, 2, 100, 5)}},
    {"GapOfSecondsGivesNoEmptyRows",
     {{1'000'000, 1, 0, 0}, {4'000'000, 2, 0, 0}}, End::Flush,
     {Row(1, 1, 1, 1, 1, 1, 0, 0, 0), Row(4, 1, 2, 2, 2, 4, 0, 0, 0)}},
    {"ClockSetBackStartsAFreshSecond",
     {{20'000'000, 10, 10, 0}, {19'500'000, 12, 10, 0}}, End::Flush,
     {Row(20, 1, 10, 10, 10, 100, 1, 10, 0), Row(19, 1, 12, 12, 12, 144, 0, 10, 0)}},
    {"LostLineMarksTheOpenSecond",
     {{3'000'000, 40, 40, 1}, {3'200'000, 41, 40, 1}}, End::Lost,
     {Row(3, 2, 40, 41, 40.5, 40.0 * 40 + 41 * 41, 2, 40, 1, false)}},
    {"LostWithNothingOpenGivesNoRow", {}, End::Lost, {}},
    // Full scale: the squares of 65535 summed over a busy second stay exact in a double.
    {"FullScaleValuesDoNotOverflow",
     {{2'000'000, 65535, 0, 65535}, {2'010'000, 65535, 0, 65535}, {2'020'000, 0, 0, 65535}},
     End::Flush, {Row(2, 3, 0, 65535, 43690, 2.0 * 65535 * 65535, 3, 0, 65535)}},
    {"BeforeNineteenSeventyRoundsDown",
     {{-1, 7, 7, 0}, {-1'000'000, 8, 7, 0}}, End::Flush,
     {Row(-1, 2, 7, 8, 7.5, 113, 1, 7, 0)}},
};

class Aggregator : public ::testing::TestWithParam<Case> {};

TEST_P(Aggregator, HandsOutTheExpectedRows) {
  const Case& c = GetParam();
  history::SecondAggregator a;
  std::vector<history::SecondRow> got;
  history::SecondRow r;
  for (const Reply& in : c.replies) {
    LiveSample s;
    s.wallMicros = in.micros;
    s.values.mvalue = in.mv;
    s.values.setPoint = in.sp;
    s.values.tolerance = in.tol;
    if (a.add(s, &r)) got.push_back(r);
  }
  if (c.end == End::Flush && a.flush(&r)) got.push_back(r);
  if (c.end == End::Lost && a.lineLost(&r)) got.push_back(r);
  ASSERT_EQ(got.size(), c.rows.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    const history::SecondRow& e = c.rows[i];
    EXPECT_EQ(got[i].second, e.second);
    EXPECT_EQ(got[i].count, e.count);
    EXPECT_EQ(got[i].min, e.min);
    EXPECT_EQ(got[i].max, e.max);
    EXPECT_DOUBLE_EQ(got[i].mean, e.mean);
    EXPECT_DOUBLE_EQ(got[i].sumSquares, e.sumSquares);
    EXPECT_EQ(got[i].inTolerance, e.inTolerance);
    EXPECT_EQ(got[i].setPoint, e.setPoint);
    EXPECT_EQ(got[i].tolerance, e.tolerance);
    EXPECT_EQ(got[i].connected, e.connected);
  }
  // Whatever was handed out is gone: a second flush gives nothing.
  if (c.end != End::None) {
    EXPECT_FALSE(a.flush(&r));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Aggregator, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
