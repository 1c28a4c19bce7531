// The statistics on the main panel while the run loop polls the virtual sensor through its
// pseudo-terminal: every reply counted, the figures those replies give, Reset, and the
// capability boxes dimmed when the values have no spread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/live_stats.h"
#include "monitor/raw_recorder.h"
#include "state/controls.h"
#include "state/globals.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_fixture.h"

namespace {

// Holds one recorded reply, read from fields 5, 7, 8 and 9 of a CSV line.
struct Row {
  double measured = 0;
  int setPoint = 0, tolerance = 0;
  bool inside = false;
};

// The replies as the recorder wrote them (measured, set point, tolerance, in tolerance).
std::vector<Row> RecordedRows(const std::string& csv) {
  std::vector<Row> rows;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string s; std::getline(fields, s, ',');) f.push_back(s);
    // Lines that do not have exactly ten fields, such as a partial last line, are skipped.
    if (f.size() != 10) continue;
    rows.push_back(Row{std::stod(f[5]), std::stoi(f[7]), std::stoi(f[8]), f[9] == "1"});
  }
  return rows;
}

double Shown(int control) { return CtrlValue<double>(pHandle, control, -1.0); }

class LiveStatistics : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    ASSERT_EQ(startResult, 0);
    // Resetting first makes each test's counts start from zero.
    Click(pHandle, PANEL_BTNStatReset);
  }
  // Runs the loop, recording every reply, until the statistics count `replies`; returns the
  // recorded rows.
  std::vector<Row> runUntilCounted(int replies) {
    const std::string path = dir.file("run.csv");
    RawRecorder recorder;
    EXPECT_TRUE(recorder.open(path));
    // The recorder is attached before Run so that every reply the statistics count is also a row.
    EXPECT_TRUE(recorder.attach());
    // The loop runs inside Click; the driver presses Stop once the count reaches `replies`.
    // Replies that arrive after that check can still be counted, so the result may hold more rows
    // than requested.
    LoopDriver driver([&] {
      if (Shown(PANEL_NUMStatCount) < replies) return false;
      SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
      return true;
    });
    Click(pHandle, PANEL_BTNRun);
    // A safety stop would mean the count never reached `replies`.
    EXPECT_FALSE(driver.safetyStopUsed());
    recorder.close();
    return RecordedRows(ReadAll(path));
  }
  TempDir dir;
};

TEST_F(LiveStatistics, MovingObjectShowsTheFiguresOfEveryReply) {
  const std::vector<Row> rows = runUntilCounted(40);
  ASSERT_GE(rows.size(), 40u);
  // Figures of the replies worked out the plain way (two passes), not with the tool's update.
  const double n = static_cast<double>(rows.size());
  double sum = 0, lo = 1e9, hi = -1e9, inside = 0;
  for (const Row& r : rows) {
    sum += r.measured;
    lo = std::min(lo, r.measured);
    hi = std::max(hi, r.measured);
    inside += r.inside;
  }
  const double mean = sum / n;
  double squares = 0;
  for (const Row& r : rows) squares += (r.measured - mean) * (r.measured - mean);
  // Sample standard deviation, dividing by n − 1.
  const double sigma = std::sqrt(squares / (n - 1));
  ASSERT_GT(sigma, 0.0) << "the object should move";
  // The limits come from the set point and tolerance of the last reply.
  const double lower = rows.back().setPoint - rows.back().tolerance;
  const double upper = rows.back().setPoint + rows.back().tolerance;

  // The count, minimum and maximum are compared exactly, since they involve no arithmetic.
  EXPECT_EQ(Shown(PANEL_NUMStatCount), n);
  EXPECT_EQ(Shown(PANEL_NUMStatMin), lo);
  EXPECT_EQ(Shown(PANEL_NUMStatMax), hi);
  EXPECT_NEAR(Shown(PANEL_NUMStatMean), mean, 1e-9);
  EXPECT_NEAR(Shown(PANEL_NUMStatStdDev), sigma, 1e-9);
  EXPECT_NEAR(Shown(PANEL_NUMStatInTol), 100.0 * inside / n, 1e-9);
  EXPECT_NEAR(Shown(PANEL_NUMStatCp), (upper - lower) / (6 * sigma), 1e-9);
  EXPECT_NEAR(Shown(PANEL_NUMStatCpk), std::min(upper - mean, mean - lower) / (3 * sigma), 1e-9);
  EXPECT_FALSE(Dimmed(pHandle, PANEL_NUMStatCp));
  EXPECT_FALSE(Dimmed(pHandle, PANEL_NUMStatCpk));
}

TEST_F(LiveStatistics, CarryOnOverStopAndRunUntilReset) {
  const size_t first = runUntilCounted(5).size();
  // The count carries over from the first run, so the second run's threshold is raised by `first`.
  const size_t second = runUntilCounted(static_cast<int>(first) + 5).size();
  EXPECT_EQ(Shown(PANEL_NUMStatCount), static_cast<double>(first + second));

  Click(pHandle, PANEL_BTNStatReset);
  // Cp and Cpk are left out of the boxes that Reset must zero.
  for (int box : {PANEL_NUMStatCount, PANEL_NUMStatMin, PANEL_NUMStatMax, PANEL_NUMStatMean,
                  PANEL_NUMStatStdDev, PANEL_NUMStatInTol})
    EXPECT_EQ(Shown(box), 0.0) << "box " << box;
  EXPECT_EQ(LiveStats().count(), 0);

  const size_t third = runUntilCounted(3).size();
  EXPECT_EQ(Shown(PANEL_NUMStatCount), static_cast<double>(third));
}

TEST_F(LiveStatistics, ValuesWithoutSpreadDimTheCapability) {
  // A frozen object gives equal values, so σ is 0 and Cp and Cpk would divide by zero; the
  // capability boxes are dimmed instead.
  sensor->setObjectFrozen(true);
  const std::vector<Row> rows = runUntilCounted(5);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(Shown(PANEL_NUMStatStdDev), 0.0);
  EXPECT_EQ(Shown(PANEL_NUMStatMin), Shown(PANEL_NUMStatMax));
  EXPECT_TRUE(Dimmed(pHandle, PANEL_NUMStatCp));
  EXPECT_TRUE(Dimmed(pHandle, PANEL_NUMStatCpk));
}

}  // namespace
