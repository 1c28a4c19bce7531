// Screenshots for the documentation: the video view while the sensor adjusts its power, and
// the Calib page after a fit. Disabled in normal runs; run under a virtual X display:
//   xvfb-run -a -s "-screen 0 1100x760x24" build/tests/screens_tracking_test
//       --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_*'
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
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

const char* kLogos[] = {"brandA.bmp", "brandB.bmp", "brandC.bmp", "brandD.bmp"};

// The logos travel next to the program; here the program is the test.
class Screens : public ToolFixture {
 protected:
  sim::Options sensorOptions() const override {
    sim::Options o = ToolFixture::sensorOptions();
    o.procedureMs = 5000;
    return o;
  }
  void SetUp() override {
    const QString dir = QCoreApplication::applicationDirPath() + "/";
    for (const char* f : kLogos) QFile::copy(QString(ORVEX_SOURCE_DIR) + "/app/" + f, dir + f);
    ToolFixture::SetUp();
    PanelWidget(pHandle)->show();
  }
  void TearDown() override {
    ToolFixture::TearDown();
    const QString dir = QCoreApplication::applicationDirPath() + "/";
    for (const char* f : kLogos) QFile::remove(dir + f);
  }
  void grab(const char* name) {
    PumpFor(0.1);
    const QString path = QString(ORVEX_SOURCE_DIR) + "/docs/" + name;
    ASSERT_TRUE(PanelWidget(pHandle)->grab().save(path)) << path.toStdString();
  }
};

TEST_F(Screens, DISABLED_AutoPower) {
  Click(pHandle, PANEL_TOGGBTN_Para2);
  double since = 0;
  bool grabbed = false;
  LoopDriver shooter([&] {
    if (trk_flag != 1) return false;
    if (since == 0) since = Timer();
    if (Timer() - since < 1.0) return false;
    grab("auto-power.png");
    grabbed = true;
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  });
  PushConfirmAnswer(1);
  SimulateCtrlEvent(pPara2, PARA2_CBTNAutoPower, EVENT_COMMIT);
  EXPECT_TRUE(grabbed);
  Click(pPara2, PARA2_BTNExitAutoTrack);
}

// The virtual sensor holds one object, so the two reference objects are given as the
// measured values they would bring (241 and 662); the calibration itself is entered for real.
TEST_F(Screens, DISABLED_CalibFit) {
  Click(pHandle, PANEL_TOGGBTN_Calib);
  bool fitted = false;
  LoopDriver user([&] {
    if (stop_flag != 0 || CountOrders(sensor->receivedFrames(), 8) < 20) return false;
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  });
  SetCtrlVal(pCalib, CALIB_CheckStep1, 1);
  SimulateCtrlEvent(pCalib, CALIB_CheckStep1, EVENT_VAL_CHANGED);  // returns when stopped

  const struct { int box, size, shown, accept; uint16_t mvalue, micron; } points[] = {
      {CALIB_CheckStep1, CALIB_NUMObject1Micron, CALIB_NUMMvalueStep1, CALIB_ButtonAcceptObject1, 241, 7960},
      {CALIB_CheckStep2, CALIB_NUMObject2Micron, CALIB_NUMMvalueStep2, CALIB_ButtonAcceptObject2, 662, 21960},
  };
  for (const auto& p : points) {
    SetCtrlVal(pCalib, p.box, 1);
    SimulateCtrlEvent(pCalib, p.box, EVENT_VAL_CHANGED);
    Mvalue = p.mvalue;
    SetCtrlVal(pCalib, p.shown, p.mvalue);
    SetCtrlVal(pCalib, p.size, p.micron);
    SimulateCtrlEvent(pCalib, p.accept, EVENT_COMMIT);
  }
  SimulateCtrlEvent(pCalib, CALIB_ButtonDoFit, EVENT_COMMIT);
  fitted = std::string(szStatus) != "Fit refused: both objects gave the same measured value!";
  EXPECT_TRUE(fitted);
  grab("calib-fit.png");
  Click(pCalib, CALIB_ButtonDiscardCalibration);
}

}  // namespace
