// The edge window limits, the tolerance mirror and teaching a set point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/controls.h"
#include "state/globals.h"
#include "monitor/edge_window.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/tool_fixture.h"

namespace {

constexpr uint16_t kPixB = 10, kPixE = 1000;
constexpr uint16_t kUntouched = 4444;  // parameter word before the edit

struct EdgeCase {
  const char* name;
  int control;     // PANEL_NEDITEdgeLeft or PANEL_NEDITEdgeRight
  int entered;
  int shown;       // value written back and cursor position
  int parameter;   // the parameter word afterwards
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

const EdgeCase kEdgeCases[] = {
    {"LeftBelowPixBBecomesPixB", PANEL_NEDITEdgeLeft, 3, kPixB, kPixB},
    {"LeftAbovePixEBecomesPixEMinus1", PANEL_NEDITEdgeLeft, 1001, kPixE - 1, kPixE - 1},
    {"LeftAtPixEStays", PANEL_NEDITEdgeLeft, kPixE, kPixE, kUntouched},
    {"LeftAtPixBStays", PANEL_NEDITEdgeLeft, kPixB, kPixB, kUntouched},
    {"LeftInsideLeavesTheParameterWord", PANEL_NEDITEdgeLeft, 500, 500, kUntouched},
    {"RightAbovePixEBecomesPixE", PANEL_NEDITEdgeRight, 2000, kPixE, kPixE},
    {"RightBelowPixBBecomesPixBPlus1", PANEL_NEDITEdgeRight, 0, kPixB + 1, kPixB + 1},
    {"RightAtPixBStays", PANEL_NEDITEdgeRight, kPixB, kPixB, kUntouched},
    {"RightAtPixEStays", PANEL_NEDITEdgeRight, kPixE, kPixE, kUntouched},
    {"RightInsideLeavesTheParameterWord", PANEL_NEDITEdgeRight, 20, 20, kUntouched},
};

class EdgeLimits : public ToolFixture, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeLimits, ClampedIntoTheCcdWindow) {
  const EdgeCase& c = GetParam();
  const bool left = c.control == PANEL_NEDITEdgeLeft;
  pixB = kPixB;
  pixE = kPixE;
  parameter[7] = parameter[8] = kUntouched;
  // The other limit lies on the wrong side on purpose: the limits are not compared.
  SetCtrlVal(pHandle, left ? PANEL_NEDITEdgeRight : PANEL_NEDITEdgeLeft, left ? 15 : 900);
  SetCtrlVal(pHandle, c.control, c.entered);
  SimulateCtrlEvent(pHandle, c.control, EVENT_COMMIT);

  int shown = -1;
  GetCtrlVal(pHandle, c.control, &shown);
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(parameter[left ? 7 : 8], c.parameter);
  EXPECT_EQ(parameter[left ? 8 : 7], kUntouched);
  double x = -1, y = -1;
  GetGraphCursor(pHandle, PANEL_GRAPHBar, left ? 2 : 3, &x, &y);
  EXPECT_EQ(x, c.shown);
  EXPECT_EQ(y, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Table, EdgeLimits, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

class EdgeWindow : public ToolFixture {};

TEST_F(EdgeWindow, ValueChangedEventsDoNotTouchTheLimits) {
  pixB = kPixB;
  parameter[7] = kUntouched;
  SetCtrlVal(pHandle, PANEL_NEDITEdgeLeft, 3);
  SimulateCtrlEvent(pHandle, PANEL_NEDITEdgeLeft, EVENT_VAL_CHANGED);
  int shown = -1;
  GetCtrlVal(pHandle, PANEL_NEDITEdgeLeft, &shown);
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(parameter[7], kUntouched);
}

// A typed tolerance is the user's, not the sensor's: the reading keeps the sensor's and the
// edit's label says at once that the typed one is unsent.
TEST_F(EdgeWindow, ToleranceEditIsMarkedUnsentAtOnce) {
  const int held = CtrlValue<int>(pHandle, PANEL_NUMTolerance);
  const int typed = held == 37 ? 38 : 37;
  parameter[10] = 100;
  SetCtrlVal(pPara1, PARA1_NEDITTolerance, typed);
  SimulateCtrlEvent(pPara1, PARA1_NEDITTolerance, EVENT_VAL_CHANGED);
  EXPECT_EQ(CtrlValue<int>(pHandle, PANEL_NUMTolerance), held);
  char label[64] = "";
  GetCtrlVal(pPara1, PARA1_LBLTol, label, sizeof label);
  EXPECT_STREQ(label, "Tolerance (unsent)");
  EXPECT_EQ(parameter[10], 100) << "the word waits for the next panel read";
}

TEST_F(EdgeWindow, TeachOrdersTheSensorThenReadsTheFirstPageBack) {
  sensor->setObjectFrozen(true);
  sensor->clearReceived();
  Click(pHandle, PANEL_ButtonTeach);
  const auto frames = sensor->receivedFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].order, 6);
  EXPECT_EQ(frames[0].sub, 0);
  EXPECT_EQ(frames[1].order, 2);  // first page from RAM
  EXPECT_EQ(frames[1].sub, 0);
  uint16_t page[15];
  sensor->ramPage(0, page);
  EXPECT_EQ(parameter[9], page[6]) << "the taught set point is read back";
}

// Guards the mended fault: with the teach answer missing, "New setpoint value teached!" stood
// in the status line with nothing taught and no error. Now success waits for the answer, and
// without it the error names the set point in force: the one read back from the sensor (which
// may have taken the order and lost only its answer), or the last known one when the sensor
// stays silent.
TEST_F(EdgeWindow, TeachWithoutAnswerIsAnErrorNamingTheSetPointInForce) {
  struct Row {
    const char* name;
    sim::Fault fault;
    bool readBack;  // the sensor answers the read of the first page afterwards
  } rows[] = {
      {"answer_dropped", sim::Fault::DropReply, true},
      {"sensor_silent", sim::Fault::Silent, false},
  };
  sensor->setObjectFrozen(true);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    sensor->setFault(sim::Fault::None);
    uint16_t page[15];
    sensor->ramPage(0, page);
    page[6] = 7;  // far from any measured value: a taught set point differs
    sensor->setRamPage(0, page);
    parameter[9] = 7;
    SetCtrlVal(pHandle, PANEL_NUMSetpoint, 7);
    sensor->setFault(r.fault);
    sensor->clearReceived();
    std::vector<std::string> texts;
    {
      StatusTexts seen([&](const std::string& t) { texts.push_back(t); });
      Click(pHandle, PANEL_ButtonTeach);
    }
    for (const std::string& t : texts) EXPECT_NE(t, "New setpoint value teached!");
    const auto frames = sensor->receivedFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].order, 6);
    EXPECT_EQ(frames[1].order, 2);  // the first page read back from RAM
    sensor->setFault(sim::Fault::None);
    sensor->ramPage(0, page);
    if (r.readBack) {
      ASSERT_NE(page[6], 7) << "the sensor did not take the order";
      EXPECT_EQ(StatusLine(), "Teach not answered - the sensor's set point is now " +
                                  std::to_string(page[6]) + " px!");
      EXPECT_EQ(parameter[9], page[6]);
      EXPECT_EQ(CtrlValue<unsigned short>(pHandle, PANEL_NUMSetpoint), page[6]);
    } else {
      EXPECT_EQ(StatusLine(), "Teach not answered - set point still 7 px!");
      EXPECT_EQ(parameter[9], 7);
    }
  }
}

}  // namespace
