// Panel binding: the slope and offset scaling, the display checks of the panel refresh in
// their order, and what the refresh and the panel read do to the controls and the graphs.
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <cstring>

#include "state/controls.h"
#include "state/globals.h"
#include "params/panel_binding.h"
#include "core/scaling.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

using scaling::OffsetWord;
using scaling::ShownOffset;
using scaling::ShownSlope;
using scaling::SlopeWord;

TEST(Scaling, SlopeIsTruncatedNotRoundedWithTheScaleOfTheLine) {
  EXPECT_EQ(scaling::SlopeMulti(104), 512);
  EXPECT_EQ(scaling::SlopeMulti(103), 1024);
  EXPECT_EQ(scaling::SlopeMulti(0), 1024);  // before identification
  struct Row { float shown; int multi; uint32_t word; };
  const Row rows[] = {
      {1.25f, 1024, 1280}, {1.25f, 512, 640}, {0.9999f, 1024, 1023},  // truncated, not 1024
      {0.0f, 1024, 0},     {63.999f, 1024, 65534},
      {-0.5f, 1024, 0xFFFFFE00u},  // negative: two's complement of -512
  };
  for (const Row& r : rows) EXPECT_EQ(SlopeWord(r.shown, r.multi), r.word) << r.shown << " x " << r.multi;
  EXPECT_FLOAT_EQ(ShownSlope(1280, 512), 2.5f);
  EXPECT_FLOAT_EQ(ShownSlope(1280, 1024), 1.25f);
}

TEST(Scaling, OffsetIsBiasedAndTruncatedTowardZero) {
  struct Row { float shown; uint32_t word; };
  const Row rows[] = {{0.0f, 30000}, {-100.0f, 29900}, {-0.5f, 29999}, {0.9f, 30000},
                      {-30000.0f, 0}, {-30001.0f, 0xFFFFFFFFu}, {30000.0f, 60000}};
  for (const Row& r : rows) EXPECT_EQ(OffsetWord(r.shown), r.word) << r.shown;
  EXPECT_FLOAT_EQ(ShownOffset(29900), -100.0f);
  EXPECT_FLOAT_EQ(ShownOffset(30000), 0.0f);
  EXPECT_FLOAT_EQ(ShownOffset(29999), -1.0f);
  EXPECT_FLOAT_EQ(ShownOffset(0), -30000.0f);
}

TEST(Scaling, ThresholdLineIsAPercentOfFullScale) {
  EXPECT_EQ(scaling::ThresholdLevel(50), 512);
  EXPECT_EQ(scaling::ThresholdLevel(10), 102);
  EXPECT_EQ(scaling::ThresholdLevel(950), 9728);  // the check does not stop at 100 percent
}

// One display check: a word set to `value` (others valid) must become `expected`.
struct CheckCase {
  const char* name;
  int word;  // 30 = slope and 32 = offset, as 32-bit values
  uint32_t value, expected;
};
const CheckCase kChecks[] = {
    {"laser_power_over_1000", 3, 1001, 500},   {"laser_power_1000_kept", 3, 1000, 1000},
    {"threshold_over_950", 4, 951, 950},       {"threshold_under_10", 4, 5, 10},
    {"threshold_over_100_kept", 4, 500, 500},  {"switch5_over_1", 5, 2, 1},
    {"mode_over_3", 6, 4, 0},                  {"left_over_sub", 7, 2001, 1},
    {"left_at_sub_kept", 7, 2000, 2000},       {"left_zero", 7, 0, 1},
    {"right_over_sub", 8, 2001, 2000},         {"right_zero", 8, 0, 2000},
    {"setpoint_unchecked", 9, 65535, 65535},   {"tolerance_over_virt", 10, 1025, 1024},
    {"tolerance_zero", 10, 0, 1},              {"setting11_over_1024", 11, 1025, 1024},
    {"setting12_over_2", 12, 3, 0},            {"analog_mode_over_7", 13, 8, 0},
    {"switch14_over_1", 14, 2, 0},             {"gain_unchecked", 15, 9, 9},
    {"setting16_over_3", 16, 4, 3},            {"source_over_1", 17, 2, 1},
    {"slope_65535", 30, 65535, 1024},          {"slope_65534_kept", 30, 65534, 65534},
    {"slope_high_half", 30, 0x00010400u, 1024}, {"offset_over_60000", 32, 60001, 30000},
    {"offset_60000_kept", 32, 60000, 60000},   {"offset_negative", 32, 0xFFFFFFFFu, 30000},
};

TEST(DisplayChecks, EachCheckInTurn) {
  for (const CheckCase& c : kChecks) {
    SCOPED_TRACE(c.name);
    uint16_t block[34];
    for (int i = 0; i < 34; ++i) block[i] = static_cast<uint16_t>(1);
    block[4] = 100;  // every other word of the base block passes its check with 1
    block[29] = block[18] = block[28] = 0xBEEF;
    block[30] = 1024, block[31] = 0, block[32] = 30000, block[33] = 0;
    if (c.word >= 30) {
      block[c.word] = static_cast<uint16_t>(c.value);
      block[c.word + 1] = static_cast<uint16_t>(c.value >> 16);
    } else {
      block[c.word] = static_cast<uint16_t>(c.value);
    }
    uint16_t expected[34];
    std::memcpy(expected, block, sizeof block);
    expected[c.word] = static_cast<uint16_t>(c.expected);
    if (c.word >= 30) expected[c.word + 1] = static_cast<uint16_t>(c.expected >> 16);

    scaling::ApplyDisplayChecks(block, 2000, 1024);
    for (int i = 0; i < 34; ++i) EXPECT_EQ(block[i], expected[i]) << "word " << i;
  }
}

// Against the tool's panels (the sensor only serves the start-up).
class PanelBinding : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    ccdtype = 1;
    ccdsubpixel = 2000;
    ccdvirtpixel = 1024;
  }
};

TEST_F(PanelBinding, RefreshChecksShowsAndDrawsTheWindow) {
  parameter[3] = 1200;  // reset to 500
  parameter[4] = 5;     // raised to 10: threshold 102
  parameter[5] = 0;
  parameter[6] = 2;
  parameter[7] = 2001;  // beyond the line: 1
  parameter[8] = 0;     // the full window: 2000
  parameter[9] = 50;
  parameter[10] = 100;
  parameter[11] = 700;
  parameter[12] = 2;
  parameter[13] = 5;
  parameter[14] = 1;
  parameter[15] = 0;
  parameter[16] = 2;
  parameter[17] = 0;
  SetSlope(65535);      // reset to 1024
  SetOffset(29900);
  SetPanelValues();

  EXPECT_EQ(parameter[3], 500);
  EXPECT_EQ(parameter[7], 1);
  EXPECT_EQ(parameter[8], 2000);
  EXPECT_EQ(GetSlope(), 1024u);
  struct Shown { int panel, control, word; };
  const Shown shown[] = {
      {pHandle, PANEL_NEDITEdgeLeft, 7}, {pHandle, PANEL_NEDITEdgeRight, 8},
      {pHandle, PANEL_NUMSetpoint, 9},   {pPara1, PARA1_BINSWSetting14, 14},
      {pPara1, PARA1_RINGAnalogMode, 13}, {pPara1, PARA1_BINSWSetting5, 5},
      {pPara1, PARA1_RINGMode, 6},       {pPara1, PARA1_NEDITTolerance, 10},
      {pPara1, PARA1_RINGSetting16, 16}, {pPara1, PARA1_NUMSetting11, 11},
      {pPara1, PARA1_RINGSetting12, 12}, {pPara2, PARA2_NUMLaserPower, 3},
      {pPara2, PARA2_BINSWGain, 15},     {pPara2, PARA2_SLIDEVideoThreshold, 4},
      {pPara2, PARA2_BINSWThresholdSource, 17}};
  for (const Shown& s : shown) EXPECT_EQ(CtrlValue<unsigned short>(s.panel, s.control), parameter[s.word]) << "word " << s.word;
  EXPECT_FLOAT_EQ(CtrlValue<float>(pCalib, CALIB_NUMSlope), 1.0f);
  EXPECT_FLOAT_EQ(CtrlValue<float>(pCalib, CALIB_NUMOffset), -100.0f);
  for (uint16_t v : thdArray) ASSERT_EQ(v, 102);

  const QCPRange x = CtrlPlot(pHandle, PANEL_GRAPHBar)->xAxis->range();
  EXPECT_DOUBLE_EQ(x.lower, 1.0);
  EXPECT_DOUBLE_EQ(x.upper, 1024.0);
  double cx = 0, cy = 0;
  GetGraphCursor(pHandle, PANEL_GRAPHBar, 2, &cx, &cy);
  EXPECT_DOUBLE_EQ(cx, 1.0);
  EXPECT_DOUBLE_EQ(cy, 0.75);
  GetGraphCursor(pHandle, PANEL_GRAPHBar, 3, &cx, &cy);
  EXPECT_DOUBLE_EQ(cx, 2000.0);

  // Grey line first, then the green band of set point +- tolerance, not clamped at 0.
  // A second refresh draws the same picture instead of piling rectangles up.
  SetPanelValues();
  PlottedRect r[8];
  ASSERT_EQ(GraphRectangles(pHandle, PANEL_GRAPHBar, r, 8), 2);
  EXPECT_DOUBLE_EQ(r[0].x1, 0.0);
  EXPECT_DOUBLE_EQ(r[0].x2, 1024.0);
  EXPECT_DOUBLE_EQ(r[0].y2, 1.0);
  EXPECT_EQ(r[0].fillColor, 0xA0A0A0);
  EXPECT_DOUBLE_EQ(r[1].x1, -50.0);
  EXPECT_DOUBLE_EQ(r[1].x2, 150.0);
  EXPECT_DOUBLE_EQ(r[1].y2, 0.25);
  EXPECT_EQ(r[1].frameColor, 0x00FF00);
  EXPECT_EQ(r[1].fillColor, 0x00FF00);
}

TEST_F(PanelBinding, ReadTakesTheControlsUncheckedAndScalesSlopeAndOffset) {
  for (int i = 18; i <= 28; ++i) parameter[i] = static_cast<uint16_t>(4000 + i);
  SetCtrlVal(pHandle, PANEL_NUMSetpoint, 60000);
  // Above ccdvirtpixel: the box holds no more than the refresh would keep.
  SetCtrlVal(pPara1, PARA1_NEDITTolerance, 5000);
  SetCtrlVal(pPara2, PARA2_NUMLaserPower, 777);
  SetCtrlVal(pPara2, PARA2_SLIDEVideoThreshold, 50);
  SetCtrlVal(pCalib, CALIB_NUMSlope, 0.9999);
  SetCtrlVal(pCalib, CALIB_NUMOffset, -0.5);
  GetPanelValues();
  EXPECT_EQ(parameter[9], 60000);
  EXPECT_EQ(parameter[10], 1024);
  EXPECT_EQ(parameter[3], 777);
  EXPECT_EQ(parameter[4], 50);
  EXPECT_EQ(GetSlope(), 1023u);
  EXPECT_EQ(GetOffset(), 29999u);
  for (uint16_t v : thdArray) ASSERT_EQ(v, 512);
  for (int i = 18; i <= 28; ++i) EXPECT_EQ(parameter[i], 4000 + i);

  SetPanelValues();  // the offset word 29999 comes back as -1
  EXPECT_FLOAT_EQ(CtrlValue<float>(pCalib, CALIB_NUMOffset), -1.0f);

  // CCD type 104 halves the slope scale both ways.
  ccdtype = 104;
  SetCtrlVal(pCalib, CALIB_NUMSlope, 1.25);
  GetPanelValues();
  EXPECT_EQ(GetSlope(), 640u);
  SetSlope(1280);
  SetPanelValues();
  EXPECT_FLOAT_EQ(CtrlValue<float>(pCalib, CALIB_NUMSlope), 2.5f);
}

TEST_F(PanelBinding, NegativeOffsetSumIsResetByTheNextRefresh) {
  SetCtrlVal(pCalib, CALIB_NUMOffset, -30001.0);
  GetPanelValues();
  EXPECT_EQ(GetOffset(), 0xFFFFFFFFu);  // two's complement of -1
  SetPanelValues();
  EXPECT_EQ(GetOffset(), 30000u);
  EXPECT_FLOAT_EQ(CtrlValue<float>(pCalib, CALIB_NUMOffset), 0.0f);
}

// Whether one of the video graph's curves holds exactly these 256 values.
bool VideoShows(const uint16_t* curve) {
  QCustomPlot* plot = CtrlPlot(pHandle, PANEL_GRAPHVideo);
  for (int g = 0; g < plot->graphCount(); ++g) {
    const auto data = plot->graph(g)->data();
    if (data->size() != kCurvePoints) continue;
    bool same = true;
    for (int i = 0; i < kCurvePoints && same; ++i) same = data->at(i)->value == curve[i];
    if (same) return true;
  }
  return false;
}

TEST_F(PanelBinding, ThresholdSourceChoosesTheCurveOfTheVideoRedraw) {
  for (int i = 0; i < kCurvePoints; ++i) thdArrayEE[i] = static_cast<uint16_t>(3 * i + 1);
  parameter[4] = 20;
  parameter[17] = 0;
  SetPanelValues();
  EXPECT_TRUE(VideoShows(ShownThresholdLine().data()));
  EXPECT_FALSE(VideoShows(thdArrayEE));

  // Source 1: the stored curve; the flat line is still rebuilt from the slide's word.
  parameter[17] = 1;
  SetPanelValues();
  for (uint16_t v : thdArray) ASSERT_EQ(v, 204);
  EXPECT_TRUE(VideoShows(thdArrayEE));
  EXPECT_FALSE(VideoShows(ShownThresholdLine().data()));
}

}  // namespace
