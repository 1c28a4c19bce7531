// Panel binding: what the panel refresh and the panel read do to the controls and the graphs.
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
