#include "params/panel_binding.h"

#include "state/controls.h"
#include "state/globals.h"
#include "core/bar_geometry.h"
#include "core/param_words.h"
#include "core/scaling.h"
#include "platform/ui.h"

#include <cmath>
#include <string>

namespace {
CurveDrawer g_drawCurves = nullptr;  // the video view's drawing, registered at start-up
int g_heldTolerance = -1;            // the tolerance the sensor holds; negative: not known
std::string g_toleranceLabel;        // the tolerance's label as the layout gives it
}  // namespace

void ShowHeldTolerance(int held) {
  g_heldTolerance = held < 0 ? -1 : held;
  SetCtrlVal(pHandle, PANEL_NUMTolerance, held < 0 ? std::nan("") : static_cast<double>(held));
  MarkUnsentTolerance();
}

void MarkUnsentTolerance() {
  char shown[64] = "";
  GetCtrlVal(pPara1, PARA1_LBLTol, shown, sizeof shown);
  if (g_toleranceLabel.empty()) g_toleranceLabel = shown;  // unmarked the first time
  if (g_toleranceLabel.empty()) return;                    // no label to mark: no window
  unsigned short typed = 0;
  GetCtrlVal(pPara1, PARA1_NEDITTolerance, &typed);
  const bool unsent = g_heldTolerance >= 0 && typed != g_heldTolerance;
  const std::string label = unsent ? g_toleranceLabel + " (unsent)" : g_toleranceLabel;
  // Written only when it changes: the run loop calls this with every drawing.
  if (label != shown) SetCtrlVal(pPara1, PARA1_LBLTol, label.c_str());
}

void SetCurveDrawer(CurveDrawer draw) { g_drawCurves = draw; }

namespace {

constexpr int kGrey = 0xA0A0A0;

// Controls bound one to one to a parameter word. The panel read takes them in this order;
// the refresh writes them back the same way.
struct WordBinding {
  int* panel;
  int control;
  int word;
};
const WordBinding kWordBindings[] = {
    {&pHandle, PANEL_NEDITEdgeLeft, 7},
    {&pHandle, PANEL_NEDITEdgeRight, 8},
    {&pHandle, PANEL_NUMSetpoint, 9},
    {&pPara1, PARA1_BINSWSetting14, 14},
    {&pPara1, PARA1_RINGAnalogMode, 13},
    {&pPara1, PARA1_BINSWSetting5, 5},
    {&pPara1, PARA1_RINGMode, 6},
    {&pPara1, PARA1_NEDITTolerance, 10},
    {&pPara1, PARA1_RINGSetting16, 16},
    {&pPara1, PARA1_NUMSetting11, 11},
    {&pPara1, PARA1_RINGSetting12, 12},
    {&pPara2, PARA2_NUMLaserPower, 3},
    {&pPara2, PARA2_BINSWGain, 15},
    {&pPara2, PARA2_SLIDEVideoThreshold, 4},
    {&pPara2, PARA2_BINSWThresholdSource, 17},
};

}  // namespace

void DescribeBoundControls() {
  const auto describe = [](int panel, int control, int word) {
    SetCtrlAttribute(panel, control, ATTR_TOOLTIP, paramwords::WordDescription(word).c_str());
  };
  for (const WordBinding& b : kWordBindings) describe(*b.panel, b.control, b.word);
  describe(pCalib, CALIB_NUMSlope, 30);
  describe(pCalib, CALIB_NUMOffset, 32);
  describe(pHandle, PANEL_NUMTolerance, 10);
}

void FillThresholdLine(uint16_t percent) {
  const uint16_t level = scaling::ThresholdLevel(percent);
  for (uint16_t& v : thdArray) v = level;
  thdPercent = percent;
}

void GetPanelValues() {
  for (const WordBinding& b : kWordBindings) GetCtrlVal(*b.panel, b.control, &parameter[b.word]);

  float slope = 0.0f;
  float offset = 0.0f;
  GetCtrlVal(pCalib, CALIB_NUMSlope, &slope);
  GetCtrlVal(pCalib, CALIB_NUMOffset, &offset);
  SetSlope(scaling::SlopeWord(slope, scaling::SlopeMulti(ccdtype)));
  SetOffset(scaling::OffsetWord(offset));

  FillThresholdLine(parameter[4]);
}

void SetPanelValues() {
  scaling::ApplyDisplayChecks(parameter, ccdsubpixel, ccdvirtpixel);

  // The edge window and the tolerance take only what the checks above would keep, so a Send
  // cannot write a value the next refresh would reject.
  const struct { int panel, control, max; } ranges[] = {
      {pHandle, PANEL_NEDITEdgeLeft, ccdsubpixel},
      {pHandle, PANEL_NEDITEdgeRight, ccdsubpixel},
      {pPara1, PARA1_NEDITTolerance, ccdvirtpixel}};
  for (const auto& r : ranges) {
    SetCtrlAttribute(r.panel, r.control, ATTR_MIN_VALUE, 1);
    SetCtrlAttribute(r.panel, r.control, ATTR_MAX_VALUE, r.max < 1 ? 1 : r.max);
  }

  const float slope = scaling::ShownSlope(GetSlope(), scaling::SlopeMulti(ccdtype));
  const float offset = scaling::ShownOffset(GetOffset());
  for (const WordBinding& b : kWordBindings) SetCtrlVal(*b.panel, b.control, parameter[b.word]);
  // The pages came from the sensor or a file: the tolerance reading under the measured values
  // shows theirs, and the edit holds it too, so nothing typed is left unsent.
  ShowHeldTolerance(parameter[10]);
  SetCtrlVal(pCalib, CALIB_NUMSlope, slope);
  SetCtrlVal(pCalib, CALIB_NUMOffset, offset);

  FillThresholdLine(parameter[4]);
  SetAxisScalingMode(pHandle, PANEL_GRAPHBar, VAL_XAXIS, VAL_MANUAL, 1.0, ccdvirtpixel);
  if (g_drawCurves) g_drawCurves(adcbuf, parameter[17] == 0 ? thdArray : thdArrayEE, xArray);

  SetGraphCursor(pHandle, PANEL_GRAPHBar, 2, parameter[7], bar::kCursorY);
  SetGraphCursor(pHandle, PANEL_GRAPHBar, 3, parameter[8], bar::kCursorY);
  // The window picture replaces whatever the bar graph held, so refreshing again and again
  // does not pile rectangles up; the run loop's redraw replaces it in turn.
  DeleteGraphPlot(pHandle, PANEL_GRAPHBar, kAllPlots, VAL_IMMEDIATE_DRAW);
  PlotRectangle(pHandle, PANEL_GRAPHBar, 0.0, 0.0, ccdvirtpixel, 1.0, kGrey, kGrey);
  PlotRectangle(pHandle, PANEL_GRAPHBar, static_cast<double>(parameter[9]) - parameter[10], 0.0,
                static_cast<double>(parameter[9]) + parameter[10], 0.25, bar::kGreen, bar::kGreen);
}
