// Statistics of the measured value, against series whose figures are known by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/measure_stats.h"

namespace {

struct Series {
  const char* name;
  std::vector<double> values;
  double setPoint, tolerance;
  double min, max, mean, stdDev, inside;
  bool capable;
  double cp, cpk;
};

// Limits for every row: set point +/- tolerance, ends included.
const Series kSeries[] = {
    {"one value has no spread", {512}, 512, 10, 512, 512, 512, 0, 1.0, false, 0, 0},
    {"equal values have no spread", {7, 7, 7, 7}, 7, 1, 7, 7, 7, 0, 1.0, false, 0, 0},
    // 2,4,4,4,5,5,7,9: mean 5, sum of squares 32, sample sigma sqrt(32/7); 9 lies above 5 + 3.
    {"textbook series", {2, 4, 4, 4, 5, 5, 7, 9}, 5, 3, 2, 9, 5, std::sqrt(32.0 / 7), 7.0 / 8,
     true, 6.0 / (6 * std::sqrt(32.0 / 7)), 3.0 / (3 * std::sqrt(32.0 / 7))},
    {"limit ends count as inside", {90, 110}, 100, 10, 90, 110, 100, std::sqrt(200.0), 1.0, true,
     20 / (6 * std::sqrt(200.0)), 10 / (3 * std::sqrt(200.0))},
    // Mean 103 lies 7 below the upper limit: Cpk takes the nearer side.
    {"off-centre mean", {101, 103, 105}, 100, 10, 101, 105, 103, 2, 1.0, true, 20.0 / 12,
     7.0 / 6},
    {"mean outside the limits gives a negative Cpk", {120, 122}, 100, 10, 120, 122, 121,
     std::sqrt(2.0), 0.0, true, 20 / (6 * std::sqrt(2.0)), -11 / (3 * std::sqrt(2.0))},
    // A naive sum of squares loses every digit here; the running update keeps them.
    {"large values, small spread", {1e9 + 4, 1e9 + 7, 1e9 + 13, 1e9 + 16}, 1e9 + 10, 6, 1e9 + 4,
     1e9 + 16, 1e9 + 10, std::sqrt(90.0 / 3), 1.0, true, 12 / (6 * std::sqrt(30.0)),
     6 / (3 * std::sqrt(30.0))},
};

TEST(MeasureStats, KnownSeries) {
  for (const Series& s : kSeries) {
    SCOPED_TRACE(s.name);
    stats::MeasureStats m;
    for (double v : s.values) m.add(v, stats::InsideTolerance(v, s.setPoint, s.tolerance));
    EXPECT_EQ(m.count(), static_cast<long long>(s.values.size()));
    EXPECT_DOUBLE_EQ(m.min(), s.min);
    EXPECT_DOUBLE_EQ(m.max(), s.max);
    EXPECT_NEAR(m.mean(), s.mean, 1e-9);
    EXPECT_NEAR(m.stdDev(), s.stdDev, 1e-9);
    EXPECT_DOUBLE_EQ(m.insideShare(), s.inside);
    const stats::Capability c = stats::CapabilityOf(m, s.setPoint, s.tolerance);
    EXPECT_EQ(c.valid, s.capable);
    if (s.capable) {
      EXPECT_NEAR(c.cp, s.cp, 1e-9);
      EXPECT_NEAR(c.cpk, s.cpk, 1e-9);
    }
  }
}

TEST(MeasureStats, ResetStartsAgainFromNothing) {
  stats::MeasureStats m;
  for (double v : {1.0, 50.0, 99.0}) m.add(v, false);
  m.reset();
  EXPECT_EQ(m.count(), 0);
  EXPECT_EQ(m.insideShare(), 0.0);
  m.add(10, true);
  m.add(20, true);
  EXPECT_DOUBLE_EQ(m.min(), 10);
  EXPECT_DOUBLE_EQ(m.max(), 20);
  EXPECT_DOUBLE_EQ(m.mean(), 15);
  EXPECT_DOUBLE_EQ(m.insideShare(), 1.0);
}

}  // namespace
