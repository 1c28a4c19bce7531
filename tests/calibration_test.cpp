// Calibration against the virtual sensor: the step boxes, entering and leaving calibration
// mode, the points, the fit, storing the line, the refusals, and the reset of the analog
// output's held extremes.
#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>
#include <string>

#include "state/controls.h"
#include "state/globals.h"
#include "calibration/calib_fit.h"
#include "monitor/live_stats.h"
#include "monitor/strip_chart.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/monitor_helpers.h"
#include "app/status_line.h"
#include "tests/support/tool_fixture.h"

namespace {

constexpr int kAccept1 = CALIB_ButtonAcceptObject1;
constexpr int kAccept2 = CALIB_ButtonAcceptObject2;

class Calibration : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    sensor->setObjectFrozen(true);
    sensor->clearReceived();
  }
  int value(int panel, int control) { return CtrlValue(panel, control, -1); }
  double number(int control) {
    double v = NAN;
    GetCtrlVal(pCalib, control, &v);
    return v;
  }
  void changeBox(int box, int v) { Change(pCalib, box, v); }
  void commit(int control) { SimulateCtrlEvent(pCalib, control, EVENT_COMMIT); }
  void dim(int control, int d) { SetCtrlAttribute(pCalib, control, ATTR_DIMMED, d); }
  // The page as a calibration leaves it once it has ended.
  void expectPageReset() {
    for (int c : {kAccept1, kAccept2, int{CALIB_ButtonDoFit}, int{CALIB_ButtonSaveCalValues}})
      EXPECT_TRUE(Dimmed(pCalib, c)) << c;
    for (int c : {int{CALIB_CheckStep1}, int{CALIB_CheckStep2}}) {
      EXPECT_FALSE(Dimmed(pCalib, c)) << c;
      EXPECT_EQ(value(pCalib, c), 0) << c;
    }
    EXPECT_EQ(flagstep1, 0);
    EXPECT_EQ(flagstep2, 0);
    EXPECT_EQ(calib_flag, 0);
    EXPECT_TRUE(PanelVisible(pPara1));
    EXPECT_FALSE(PanelVisible(pCalib));
    EXPECT_FALSE(PanelVisible(pPara2));
    EXPECT_EQ(value(pHandle, PANEL_TOGGBTN_Para1), 1);
    EXPECT_EQ(value(pHandle, PANEL_TOGGBTN_Calib), 0);
  }
};

struct BoxCase {
  const char* name;
  int box1Before, box2Before;
  int changed;  // the box the user changes
  int newValue;
  int box1After, box2After;
  bool accept1Dimmed, accept2Dimmed;
};

TEST_F(Calibration, StepBoxTableInsideACalibration) {
  const BoxCase cases[] = {
      {"set box 1", 0, 1, CALIB_CheckStep1, 1, 1, 0, false, true},
      {"clear box 1", 1, 0, CALIB_CheckStep1, 0, 0, 0, true, true},
      {"set box 2", 1, 0, CALIB_CheckStep2, 1, 0, 1, true, false},
      {"clear box 2", 0, 1, CALIB_CheckStep2, 0, 0, 0, true, true},
  };
  calib_flag = 1;  // a calibration is under way: the boxes send nothing
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetCtrlVal(pCalib, CALIB_CheckStep1, c.box1Before);
    SetCtrlVal(pCalib, CALIB_CheckStep2, c.box2Before);
    dim(kAccept1, 0);
    dim(kAccept2, 0);
    changeBox(c.changed, c.newValue);
    EXPECT_EQ(value(pCalib, CALIB_CheckStep1), c.box1After);
    EXPECT_EQ(value(pCalib, CALIB_CheckStep2), c.box2After);
    EXPECT_EQ(Dimmed(pCalib, kAccept1), c.accept1Dimmed);
    EXPECT_EQ(Dimmed(pCalib, kAccept2), c.accept2Dimmed);
  }
  EXPECT_TRUE(FramesSentSoFar(*sensor).empty());
}

// The whole frame of a calibration: the first box change enters calibration mode and keeps
// the run loop going; a further change only adjusts the boxes; the discard leaves it.
TEST_F(Calibration, FirstBoxChangeAloneEntersAndDiscardLeaves) {
  const uint16_t modeBefore = parameter[6];
  ASSERT_EQ(value(pPara1, PARA1_RINGMode), modeBefore);
  bool activeSeen = false;
  int stage = 0;
  LoopDriver user([&] {
    if (stage == 0 && stop_flag == 0 && CountOrders(sensor->receivedFrames(), 8) >= 3) {
      // Active, with the run loop keeping the measured value live.
      activeSeen = std::string(szStatus) == "Calibration activated!" &&
                   value(pPara1, PARA1_RINGMode) == 2 && oldMode == static_cast<int16_t>(modeBefore) &&
                   sensor->inCalibrationMode() && !Dimmed(pCalib, CALIB_CheckStep2) &&
                   std::fabs(number(CALIB_NUMSlope) - 30.0) < 1e-9 && number(CALIB_NUMOffset) == 0.0;
      changeBox(CALIB_CheckStep2, 1);
      stage = 1;
      return false;
    }
    if (stage == 1) {
      Click(pCalib, CALIB_ButtonDiscardCalibration);
      stage = 2;
    }
    return stage == 2;
  });
  changeBox(CALIB_CheckStep1, 1);  // returns once the calibration's run loop has ended
  ASSERT_EQ(stage, 2);
  EXPECT_FALSE(user.safetyStopUsed());
  EXPECT_TRUE(activeSeen);

  int enters = 0, leaves = 0;
  for (const auto& f : sensor->receivedFrames()) {
    if (f.order != 12) continue;
    if (f.sub == 1) {
      ++enters;
      EXPECT_EQ(leaves, 0);
    }
    if (f.sub == 0) ++leaves;
  }
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(leaves, 1);
  EXPECT_FALSE(sensor->inCalibrationMode());
  EXPECT_EQ(StatusLine(), "Calibration stopped successfully!");
  EXPECT_EQ(parameter[6], modeBefore);
  EXPECT_EQ(value(pPara1, PARA1_RINGMode), modeBefore);
  EXPECT_EQ(stop_flag, 1);
  expectPageReset();
}

TEST_F(Calibration, StartWhileAVideoLoopRunsStartsNoSecondLoop) {
  bool returnedInsideLoop = false;
  int stage = 0;
  LoopDriver user([&] {
    if (stage == 0 && CountOrders(sensor->receivedFrames(), 9) >= 4) {
      changeBox(CALIB_CheckStep1, 1);
      returnedInsideLoop = stop_flag == 0;  // the box callback came back, the loop runs on
      stage = 1;
      return false;
    }
    if (stage == 1) Click(pCalib, CALIB_ButtonDiscardCalibration);
    return stage == 1;
  });
  SimulateCtrlEvent(pHandle, PANEL_BTNVideo, EVENT_COMMIT);
  EXPECT_TRUE(returnedInsideLoop);
  EXPECT_FALSE(user.safetyStopUsed());
  EXPECT_EQ(CountOrders(sensor->receivedFrames(), 12), 2);
}

// Guards the mended fault: the replies of a calibration (the reference objects, measured
// through the calibration line) were counted into the run's statistics and drawn on its strip
// chart. A calibration entered while the run loop runs leaves both as they stood; the run's
// own replies are counted again once it has ended.
TEST_F(Calibration, ItsRepliesStayOutOfTheRunsStatisticsAndStripChart) {
  Click(pHandle, PANEL_BTNStatReset);
  long countBefore = -1, stripBefore = -1;
  int rawBefore = 0, stage = 0;
  LoopDriver user([&] {
    const int raw = CountOrders(sensor->receivedFrames(), 8);
    if (stage == 0 && LiveStats().count() >= 5) {
      countBefore = static_cast<long>(LiveStats().count());
      stripBefore = StripSamplesPushed();
      changeBox(CALIB_CheckStep1, 1);  // enters calibration; the run loop carries on
      rawBefore = raw;
      stage = 1;
    } else if (stage == 1 && sensor->inCalibrationMode() && raw >= rawBefore + 5) {
      Click(pCalib, CALIB_ButtonDiscardCalibration);
      stage = 2;
    }
    return stage == 2;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_EQ(stage, 2);
  EXPECT_FALSE(user.safetyStopUsed());
  EXPECT_EQ(static_cast<long>(LiveStats().count()), countBefore) << "calibration replies counted";
  EXPECT_EQ(StripSamplesPushed(), stripBefore) << "calibration replies on the strip chart";

  RunLoopUntilCounted(static_cast<int>(countBefore) + 3);
  EXPECT_GE(static_cast<long>(LiveStats().count()), countBefore + 3);
  EXPECT_GT(StripSamplesPushed(), stripBefore);
}

TEST_F(Calibration, DiscardWithoutReplyStillEndsTheCalibration) {
  calib_flag = 1;
  flagstep1 = 1;
  parameter[6] = 3;
  oldMode = 1;
  SetCtrlVal(pPara1, PARA1_RINGMode, 2);
  Click(pHandle, PANEL_TOGGBTN_Calib);
  sensor->setFault(sim::Fault::Silent);
  Click(pCalib, CALIB_ButtonDiscardCalibration);
  EXPECT_EQ(NewestStatusText(), "Reset Max/Min values...");
  EXPECT_STREQ(szStatus, "Timeout-RS-232...");
  // Not confirmed: the measuring mode is not restored.
  EXPECT_EQ(parameter[6], 3);
  EXPECT_EQ(value(pPara1, PARA1_RINGMode), 2);
  expectPageReset();
}

// Guards the mended fault: a start the sensor never confirmed saved no measuring mode, so a
// discard must not put a stale one into parameter[6].
TEST_F(Calibration, UnconfirmedStartRestoresNoStaleMode) {
  oldMode = 0;
  parameter[6] = 3;
  sensor->setFault(sim::Fault::DropReply);  // the start goes unanswered
  changeBox(CALIB_CheckStep1, 1);
  EXPECT_EQ(calib_flag, 1);
  EXPECT_STREQ(szStatus, "Timeout-RS-232...");
  EXPECT_EQ(NewestStatusText(), "Reset Max/Min values...");
  EXPECT_EQ(stop_flag, 1);  // no run loop was started
  Click(pCalib, CALIB_ButtonDiscardCalibration);
  EXPECT_EQ(StatusLine(), "Calibration stopped successfully!");
  EXPECT_EQ(parameter[6], 3);
  EXPECT_EQ(value(pPara1, PARA1_RINGMode), 3);
}

TEST_F(Calibration, PointsInEitherOrderEnableTheFitOnlyWhenBothAreTaken) {
  calib_flag = 1;
  dim(CALIB_ButtonDoFit, 1);
  SetCtrlVal(pCalib, CALIB_NUMObject1Micron, 1000);
  SetCtrlVal(pCalib, CALIB_NUMObject2Micron, 5000);

  changeBox(CALIB_CheckStep2, 1);
  Mvalue = 640;  // as the latest raw-values reply left it
  commit(kAccept2);
  EXPECT_EQ(pixel[1], 640.0);
  EXPECT_EQ(umeter[1], 5000.0);
  EXPECT_EQ(flagstep2, 1);
  EXPECT_TRUE(Dimmed(pCalib, CALIB_CheckStep2));
  EXPECT_EQ(value(pCalib, CALIB_CheckStep2), 0);
  EXPECT_TRUE(Dimmed(pCalib, kAccept2));
  EXPECT_TRUE(Dimmed(pCalib, CALIB_ButtonDoFit));

  changeBox(CALIB_CheckStep1, 1);
  Mvalue = 128;
  commit(kAccept1);
  EXPECT_EQ(pixel[0], 128.0);
  EXPECT_EQ(umeter[0], 1000.0);
  EXPECT_FALSE(Dimmed(pCalib, CALIB_ButtonDoFit));
  EXPECT_TRUE(Dimmed(pCalib, CALIB_CheckStep1));
  EXPECT_TRUE(sensor->receivedFrames().empty());
}

// The start values of the two points, fitted and stored on a CCD of each slope scale.
struct StoreCase {
  const char* scenario;
  uint16_t slopeValue;
};

class CalibrationStore : public Calibration, public ::testing::WithParamInterface<StoreCase> {
 protected:
  sim::Options sensorOptions() const override {
    sim::Options o = Calibration::sensorOptions();
    o.scenario = GetParam().scenario;
    return o;
  }
};

TEST_P(CalibrationStore, StartValuesFitAndStoreTruncated) {
  pixel[0] = 241.0, pixel[1] = 662.0;
  umeter[0] = 7960.0, umeter[1] = 21960.0;
  calib_flag = 1;
  oldMode = 3;
  changeBox(CALIB_CheckStep1, 0);  // ensure the page is in a calibration
  dim(CALIB_ButtonDoFit, 0);
  dim(CALIB_ButtonSaveCalValues, 1);
  commit(CALIB_ButtonDoFit);
  EXPECT_NEAR(number(CALIB_NUMFitSlope), 33.2541567, 1e-7);
  EXPECT_NEAR(number(CALIB_NUMFitOffset), -54.2517814, 1e-7);
  EXPECT_TRUE(Dimmed(pCalib, CALIB_ButtonDoFit));
  ASSERT_FALSE(Dimmed(pCalib, CALIB_ButtonSaveCalValues));

  sensor->clearReceived();
  commit(CALIB_ButtonSaveCalValues);
  const auto frames = sensor->receivedFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].order, 12);
  EXPECT_EQ(frames[0].sub, 2);
  EXPECT_EQ(frames[0].payload[0], 0);
  EXPECT_EQ(frames[0].payload[1], GetParam().slopeValue);
  EXPECT_EQ(frames[0].payload[2], 29945);  // 29945.748 truncated

  EXPECT_EQ(StatusLine(), "New Calibration values in activated in RAM!");
  EXPECT_EQ(GetSlope(), GetParam().slopeValue);
  EXPECT_EQ(GetOffset(), 29945u);
  EXPECT_DOUBLE_EQ(number(CALIB_NUMSlope), 33.25390625);
  EXPECT_DOUBLE_EQ(number(CALIB_NUMOffset), -55.0);
  EXPECT_EQ(value(pPara1, PARA1_RINGMode), 2);
  EXPECT_EQ(parameter[6], 3);
  for (int c : {kAccept1, kAccept2, int{CALIB_CheckStep1}, int{CALIB_CheckStep2},
                int{CALIB_ButtonDoFit}, int{CALIB_ButtonSaveCalValues}})
    EXPECT_TRUE(Dimmed(pCalib, c)) << c;
  EXPECT_EQ(flagstep1, 0);
  EXPECT_EQ(flagstep2, 0);
}

INSTANTIATE_TEST_SUITE_P(SlopeScales, CalibrationStore,
                         ::testing::Values(StoreCase{"default", 34052}, StoreCase{"ccd104", 17026}),
                         [](const auto& info) { return std::string(info.param.slopeValue == 34052 ? "Scale1024" : "Scale512"); });

TEST_F(Calibration, StoreWithoutReplyKeepsTheLineUnconfirmed) {
  calib_flag = 1;
  slopeval = 14000.0 / 421.0;
  interval = 7960.0 - slopeval * 241.0;
  SetCtrlVal(pCalib, CALIB_NUMSlope, 30.0);
  dim(kAccept1, 0);
  dim(CALIB_ButtonSaveCalValues, 0);
  sensor->setFault(sim::Fault::Silent);
  commit(CALIB_ButtonSaveCalValues);
  EXPECT_EQ(NewestStatusText(), "Reset Max/Min values...");
  EXPECT_STREQ(szStatus, "Timeout-RS-232...");
  EXPECT_EQ(GetSlope(), 34052u);
  EXPECT_EQ(GetOffset(), 29945u);
  EXPECT_EQ(number(CALIB_NUMSlope), 30.0);
  EXPECT_TRUE(Dimmed(pCalib, CALIB_ButtonSaveCalValues));
  EXPECT_FALSE(Dimmed(pCalib, kAccept1));
}

// Guards the mended faults: a fit through two equal measured values, and lines whose values
// would reach the sensor cut to 16 bits (or that the panel binding would reset).
struct Refusal {
  const char* name;
  double pixel0, pixel1, umeter0, umeter1;
  const char* status;
  bool fitShown;  // the fit itself succeeds; the store refuses
};

TEST_F(Calibration, RefusedFitsAndStoresSendNothing) {
  const Refusal cases[] = {
      {"same measured value", 400, 400, 1000, 5000,
       "Fit refused: both objects gave the same measured value!", false},
      {"slope value above 16 bits", 100, 101, 0, 100, "Store refused: slope outside 0..65534 - check objects and their sizes!", true},
      {"negative slope", 100, 200, 2000, 1000, "Store refused: slope outside 0..65534 - check objects and their sizes!", true},
      {"offset value above 60000", 100, 200, 30600, 30700, "Store refused: offset outside 0..60000 - check objects and their sizes!", true},
      {"offset value below 0", 40000, 40001, 0, 1, "Store refused: offset outside 0..60000 - check objects and their sizes!", true},
  };
  calib_flag = 1;
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    SetSlope(1024);
    SetOffset(30000);
    pixel[0] = c.pixel0, pixel[1] = c.pixel1;
    umeter[0] = c.umeter0, umeter[1] = c.umeter1;
    SetCtrlVal(pCalib, CALIB_NUMFitSlope, -1.0);
    dim(CALIB_ButtonDoFit, 0);
    dim(CALIB_ButtonSaveCalValues, 1);
    dim(CALIB_CheckStep1, 1);
    sensor->clearReceived();
    commit(CALIB_ButtonDoFit);
    EXPECT_EQ(number(CALIB_NUMFitSlope) != -1.0, c.fitShown);
    if (c.fitShown) commit(CALIB_ButtonSaveCalValues);
    EXPECT_EQ(StatusLine(), c.status);
    // ... and says that the sensor is still in calibration mode, and how to leave it.
    const status::History& history = MessageHistory();
    ASSERT_GE(history.size(), 2u);
    EXPECT_EQ(history.at(history.size() - 2).text, c.status);
    const status::Entry& hint = history.at(history.size() - 1);
    EXPECT_TRUE(hint.hint);
    EXPECT_NE(hint.text.find("Calibration mode is still on"), std::string::npos) << hint.text;
    EXPECT_NE(hint.text.find("Discard calibration"), std::string::npos) << hint.text;
    EXPECT_NE(CtrlWidget(pHandle, PANEL_TXTStatus)->toolTip().toStdString().find(hint.text),
              std::string::npos);
    EXPECT_TRUE(Dimmed(pCalib, CALIB_ButtonSaveCalValues));
    // A point can be taken again.
    EXPECT_FALSE(Dimmed(pCalib, CALIB_CheckStep1));
    EXPECT_EQ(GetSlope(), 1024u);
    EXPECT_EQ(GetOffset(), 30000u);
    EXPECT_TRUE(FramesSentSoFar(*sensor).empty());
  }
}

TEST_F(Calibration, ResetOfTheHeldExtremesReportsReplyOrTimeout) {
  struct { sim::Fault fault; const char* text; } cases[] = {
      {sim::Fault::None, "Reset of analog-output Max/Min OK!"},
      {sim::Fault::Silent, "Timeout-RS-232..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    sensor->setFault(c.fault);
    sensor->clearReceived();
    Click(pCalib, CALIB_ButtonReset);
    EXPECT_EQ(StatusLine(), c.text);
    EXPECT_STREQ(szStatus, c.text);
    const auto frames = sensor->receivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].order, 11);
    EXPECT_EQ(frames[0].sub, 0);
  }
}

}  // namespace
