#include "monitor/bar_graph.h"

#include "state/controls.h"
#include "state/globals.h"
#include "core/bar_geometry.h"
#include "monitor/run_loop.h"
#include "params/panel_binding.h"
#include "platform/timing.h"
#include "platform/ui.h"

#include <cmath>
#include <initializer_list>

namespace {
// No raw values have come yet: the edges are unknown, and no part of the line is marked.
bool g_haveValues = false;
double g_takenAt = -1.0;  // Timer() when the newest raw values were taken; negative: none yet

// What the sensor has not measured yet is not a 0: the readings show "—" until its first
// raw values, the calibration steps until a step takes a value.
void clearReadings() {
  const double none = std::nan("");
  for (int control : {PANEL_NUMLedge, PANEL_NUMRedge, PANEL_NUMMvalue, PANEL_NUMMvalue2,
                      PANEL_NUMMicron, PANEL_NUMAnaMax, PANEL_NUMAnaMin})
    SetCtrlVal(pHandle, control, none);
  ShowHeldTolerance(-1);  // until the pages are read
  SetCtrlVal(pCalib, CALIB_NUMMvalueStep1, none);
  SetCtrlVal(pCalib, CALIB_NUMMvalueStep2, none);
}
}  // namespace

double LastRawValuesAt() { return g_takenAt; }

void SetUpBarGraph() {
  g_haveValues = false;
  g_takenAt = -1.0;
  clearReadings();
  AddLegendBox(pHandle, PANEL_GRAPHBar, "beside the edges", bar::kRed);
  AddLegendBox(pHandle, PANEL_GRAPHBar, "tolerance window", bar::kGreen);
  SetCursorName(pHandle, PANEL_GRAPHBar, 1, "measured position");
  SetCursorName(pHandle, PANEL_GRAPHBar, 2, "edge window");
  PlaceLegendBeside(pHandle, PANEL_GRAPHBar);
}

void TakeBarValues() {
  g_haveValues = true;
  g_takenAt = Timer();
  // The strip chart's history sees the corrected minimum as well.
  TakeEmptyMinimumAsOne();
}

void PlotVIDEOBarGraph() {
  TakeBarValues();
  DrawVIDEOBarGraph();
}

void DrawVIDEOBarGraph() {
  const int mode = parameter[6];
  const int p10 = parameter[10];

  if (g_haveValues) {
    SetCtrlVal(pHandle, PANEL_NUMLedge, Ledge);
    SetCtrlVal(pHandle, PANEL_NUMRedge, Redge);
    SetCtrlVal(pHandle, PANEL_NUMMvalue2, Mvalue);
    SetCtrlVal(pHandle, PANEL_NUMMvalue, Mvalue);
    SetCtrlVal(pHandle, PANEL_NUMMicron, static_cast<int>(umValue));
    // The tolerance of the reply, which is the one the sensor works with.
    ShowHeldTolerance(static_cast<uint16_t>(p10));
    SetCtrlVal(pHandle, PANEL_NUMAnaMax, anaMax);
    SetCtrlVal(pHandle, PANEL_NUMAnaMin, anaMin);

    int step = 0;
    GetCtrlVal(pCalib, CALIB_CheckStep1, &step);
    if (step == 1) SetCtrlVal(pCalib, CALIB_NUMMvalueStep1, Mvalue);
    step = 0;
    GetCtrlVal(pCalib, CALIB_CheckStep2, &step);
    if (step == 1) SetCtrlVal(pCalib, CALIB_NUMMvalueStep2, Mvalue);
  }

  SetAxisScalingMode(pHandle, PANEL_GRAPHBar, VAL_XAXIS, VAL_MANUAL, 1.0, ccdsubpixel);
  // Every item lies between 0 and 1; the layout file has no axis settings, so pin the range
  // here (unchanged values cost nothing).
  SetAxisScalingMode(pHandle, PANEL_GRAPHBar, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 1.0);
  SetGraphCursor(pHandle, PANEL_GRAPHBar, 2, parameter[7], bar::kCursorY);
  SetGraphCursor(pHandle, PANEL_GRAPHBar, 3, parameter[8], bar::kCursorY);
  DeleteGraphPlot(pHandle, PANEL_GRAPHBar, kAllPlots, VAL_DELAYED_DRAW);

  bar::Inputs in{};
  in.ledge = Ledge;
  in.redge = Redge;
  in.edcnt = edcnt;
  in.mvstart = mvstart;
  in.mvend = mvend;
  in.mode = mode;
  in.p9 = parameter[9];
  in.p10 = p10;
  in.pixB = pixB;
  in.pixE = pixE;
  in.ccdsubpixel = ccdsubpixel;
  const bar::Geometry g = bar::Compute(in);

  SetGraphCursor(pHandle, PANEL_GRAPHBar, 1, g.pos, bar::kCursorY);
  // Green after red, so the tolerance windows lie on top where both overlap.
  for (int i = 0; g_haveValues && i < g.redCount; ++i)
    PlotRectangle(pHandle, PANEL_GRAPHBar, g.red[i].from, bar::kRedBottom, g.red[i].to,
                  bar::kRedTop, bar::kRed, bar::kRed);
  for (int i = 0; i < g.greenCount; ++i)
    PlotRectangle(pHandle, PANEL_GRAPHBar, g.green[i].from, bar::kGreenBottom, g.green[i].to,
                  bar::kGreenTop, bar::kGreen, bar::kGreen);
}
