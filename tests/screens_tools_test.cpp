// Screenshots of the statistics, the traffic view and the compare window against the virtual
// sensor, for the documentation. Disabled in normal runs; scripts/screenshots.sh produces
// them under a virtual X server.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <string>

#include "monitor/live_stats.h"
#include "app/traffic_view.h"
#include "params/compare_view.h"
#include "state/controls.h"
#include "state/globals.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

std::string DocsPath(const char* name) {
  const std::string docs = std::string(ORVEX_SOURCE_DIR) + "/docs";
  QDir().mkpath(QString::fromStdString(docs));
  return docs + "/" + name;
}

bool Save(QWidget* widget, const std::string& path) {
  return widget && widget->grab().save(QString::fromStdString(path), "PNG");
}

// Paced like the real line, so the statistics gather values of the moving object.
using ScreensStatistics = PacedToolFixture;

TEST_F(ScreensStatistics, DISABLED_StatisticsScreenshot) {
  const std::string path = DocsPath("statistics.png");
  Click(pHandle, PANEL_BTNStatReset);
  SetCtrlVal(pHandle, PANEL_BINSWStripZoom, 1);
  bool saved = false;
  LoopDriver driver([&] {
    if (LiveStats().count() < 250) return false;
    for (int control : {PANEL_STRIPRaw, PANEL_GRAPHBar}) CtrlPlot(pHandle, control)->replot();
    saved = Save(PanelWidget(pHandle), path);
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  }, 60.0);
  Click(pHandle, PANEL_BTNRun);
  EXPECT_FALSE(driver.safetyStopUsed());
  EXPECT_TRUE(saved) << path;
}

using ScreensTools = ToolFixture;

TEST_F(ScreensTools, DISABLED_TrafficViewScreenshot) {
  Click(pHandle, PANEL_BTNTraffic);
  // A few replies of the run loop, then a Get: the view ends with frames of both kinds.
  RunLoopUntilCounted(6);
  Click(pHandle, PANEL_BTNGet);
  EXPECT_TRUE(Save(PanelWidget(TrafficPanel()), DocsPath("traffic-view.png")));
}

TEST_F(ScreensTools, DISABLED_CompareWindowScreenshot) {
  SetCtrlVal(pPara1, PARA1_NEDITTolerance, 45);
  SetCtrlVal(pPara2, PARA2_NUMLaserPower, 650);
  SetCtrlVal(pCalib, CALIB_NUMSlope, 1.25);
  Click(pHandle, PANEL_BTNCompare);
  EXPECT_TRUE(Save(PanelWidget(ComparePanel()), DocsPath("compare-window.png")));
}

}  // namespace
