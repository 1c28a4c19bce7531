// Screenshot of the run mode against the virtual sensor, for the documentation. Disabled in
// normal runs; produce it under a virtual X server:
//   xvfb-run -a -s "-screen 0 1100x760x24" env QT_QPA_PLATFORM=xcb
//     tests/screens_monitor_test --gtest_also_run_disabled_tests --gtest_filter='*RunMode*'
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "state/controls.h"
#include "state/globals.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

// Paced like the real line, so 100 samples span a few seconds of the moving object.
using ScreensMonitor = PacedToolFixture;

TEST_F(ScreensMonitor, DISABLED_RunModeScreenshot) {
  const std::string path = std::string(ORVEX_SOURCE_DIR) + "/docs/run-mode.png";
  QDir().mkpath(QString::fromStdString(std::string(ORVEX_SOURCE_DIR) + "/docs"));
  SetCtrlVal(pHandle, PANEL_BINSWStripZoom, 1);  // the range around the set point
  const int drawsBefore = RepliesKept();
  bool saved = false;
  LoopDriver driver([&] {
    // A full history of 100 samples on the strip chart, then the picture, then Stop.
    if (RepliesKept() - drawsBefore < 110) return false;
    for (int control : {PANEL_STRIPRaw, PANEL_GRAPHBar}) CtrlPlot(pHandle, control)->replot();
    const QPixmap shot = PanelWidget(pHandle)->grab();
    saved = shot.save(QString::fromStdString(path), "PNG");
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  }, 30.0);
  Click(pHandle, PANEL_BTNRun);
  EXPECT_FALSE(driver.safetyStopUsed());
  EXPECT_TRUE(saved) << path;
}

// The strip chart with the 10-minute history after a run of a little over ten minutes: the
// whole history on show, thinned to the plot's width. ORVEX_SCREEN_RUN_SECONDS shortens the
// run for a quick look.
TEST_F(ScreensMonitor, DISABLED_TenMinuteHistoryScreenshot) {
  const std::string path = std::string(ORVEX_SOURCE_DIR) + "/docs/strip-10min.png";
  const char* given = std::getenv("ORVEX_SCREEN_RUN_SECONDS");
  const double seconds = given ? std::atof(given) : 615.0;
  PanelWidget(pHandle)->resize(1280, 800);
  Change(pHandle, PANEL_RINGStripHistory, 2, EVENT_COMMIT);
  SetCtrlVal(pHandle, PANEL_BINSWStripZoom, 1);  // the range around the set point
  const double start = Timer();
  bool saved = false;
  LoopDriver driver([&] {
    if (Timer() - start < seconds) return false;
    for (int control : {PANEL_STRIPRaw, PANEL_GRAPHBar}) CtrlPlot(pHandle, control)->replot();
    saved = PanelWidget(pHandle)->grab().save(QString::fromStdString(path), "PNG");
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  }, seconds + 60);
  Click(pHandle, PANEL_BTNRun);
  EXPECT_FALSE(driver.safetyStopUsed());
  EXPECT_TRUE(saved) << path;
}

}  // namespace
