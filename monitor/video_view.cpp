#include "monitor/video_view.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/scaling.h"
#include "core/strip_csv.h"
#include "state/controls.h"
#include "state/globals.h"
#include "link/data_block.h"
#include "link/exchange.h"
#include "monitor/bar_graph.h"
#include "monitor/run_loop.h"
#include "params/page_copy.h"
#include "params/panel_binding.h"
#include "params/transfer.h"
#include "platform/ui.h"
#include "platform/view_pacer.h"

namespace {

constexpr int kRed = 0xFF0000;
constexpr int kDarkGreen = 0x008000;

// The curves as last drawn, for the export: copies, since the arrays drawn change under it.
struct ShownCurves {
  double x[kCurvePoints];
  uint16_t signal[kCurvePoints];
  uint16_t threshold[kCurvePoints];
  const char* signalColumn = "video";
  const char* thresholdColumn = "threshold";
  bool drawn = false;
  bool fromSensor = false;  // a line read by the video loop has been drawn
};
ShownCurves g_shown;

// A procedure started here that the sensor no longer reports is over: the watch ends, and
// the auto-power's result is shown. Runs for every cycle of the video loop.
void followProcedure() {
  if (trk_flag == 1) {
    // auto-power: the laser power follows the sensor
    SetCtrlVal(pPara2, PARA2_NUMLaserPower, static_cast<unsigned short>(dynpow));
    return;
  }
  if (trk_flag == 2 || act_flag <= 0) return;
  if (act_flag == 1) {
    // The power the sensor settled on is the last one it reported.
    char text[kTextLen + 1];
    std::snprintf(text, sizeof text, "Auto-power finished - new laser power: %u", unsigned{dynpow});
    ShowStatusText(text);
  }
  stop_flag = 1;
  act_flag = 0;
}

// What the graph shows depends on the procedure the sensor reports running.
void drawByProcedure() {
  switch (trk_flag) {
    case 1:  // auto-power: the threshold lies at 0
      PlotVIDEOCurve(adcbuf, thdArray0, xArray);
      break;
    case 2:  // threshold tracking: the line taken at its start in red, the live line in green
      PlotVIDEOCurve(adbuf100, adcbuf, xArray);
      break;
    default: {
      unsigned short thresholdSource = 0;
      GetCtrlVal(pPara2, PARA2_BINSWThresholdSource, &thresholdSource);
      PlotVIDEOCurve(adcbuf, thresholdSource == 0 ? thdArray : thdArrayEE, xArray);
      break;
    }
  }
}

// The line read last, held until the line behind it has been seen clean: its blocks were taken
// at their 128th byte, and a block with more bytes leaves its tail on the line, seen as bytes
// that answer no request at the latest in front of the next raw reply.
const char kLineRefused[] = "Video line refused: more bytes on the line than asked!";

struct HeldLine {
  uint16_t words[kCurvePoints];
  int count = 0;  // words read before the first failed block
  int source = 0;
  long long passedOverAt = 0;
  bool refused = false;  // the line before this one was refused
};
HeldLine g_held;

// Takes the held line into the curve arrays when nothing came behind it; refuses it otherwise.
// True when words were taken.
bool takeHeldLine() {
  const int count = g_held.count;
  g_held.count = 0;
  if (count == 0) return false;
  if (BytesPassedOver() != g_held.passedOverAt) {
    g_held.refused = true;
    return false;
  }
  uint16_t* dest = g_held.source == 0 ? adcbuf : thdArrayEE;
  std::copy(g_held.words, g_held.words + count, dest);
  return true;
}

// The last line of a loop has no raw reply behind it: it is taken once the line has been
// quiet for as long as a plain reply's end is waited for.
void takeLastLine() {
  if (g_held.count == 0) return;
  Pause(kPlainReplyQuiet);
  PumpPendingEvents();
  takeHeldLine();
}

// The video loop's views, drawn from the newest line at display rate.
void drawVideoView() {
  DrawVIDEOBarGraph();
  drawByProcedure();
  g_shown.fromSensor = true;
}

void dimLoopButtons(int dimmed) {
  SetCtrlAttribute(pHandle, PANEL_BTNRun, ATTR_DIMMED, dimmed);
  SetCtrlAttribute(pHandle, PANEL_BTNGet, ATTR_DIMMED, dimmed);
  SetCtrlAttribute(pHandle, PANEL_BTNVideo, ATTR_DIMMED, dimmed);
}

}  // namespace

void PlotVIDEOCurve(const uint16_t* signal, const uint16_t* threshold, const double* x) {
  // thdArray holds the flat line in the sensor's 1024 scale; on an 8-bit video line the axis
  // ends at 256, so the line is drawn at the slide's percent of the axis, where it can be
  // seen. The other curves come from the sensor in the axis's own scale.
  // A threshold above the axis (the slide goes to 950 %) is marked by a dashed line along
  // the top edge, and its legend entry says so.
  static uint16_t shownLine[kCurvePoints];
  const bool flatLine = threshold == thdArray;
  const bool aboveTop = flatLine && scaling::ThresholdOnAxis(thdPercent, YAXISMAX) > YAXISMAX;
  if (flatLine) {
    std::fill(std::begin(shownLine), std::end(shownLine),
              aboveTop ? YAXISMAX : scaling::ThresholdOnAxis(thdPercent, YAXISMAX));
    threshold = shownLine;
  }
  char thresholdName[48];
  if (aboveTop)
    std::snprintf(thresholdName, sizeof thresholdName, "Threshold %u %% (above the top)",
                  unsigned{thdPercent});
  else if (flatLine)
    std::snprintf(thresholdName, sizeof thresholdName, "Threshold %u %%", unsigned{thdPercent});
  else if (threshold == thdArray0)
    std::snprintf(thresholdName, sizeof thresholdName, "Threshold (auto-power)");
  else if (threshold == thdArrayEE)
    std::snprintf(thresholdName, sizeof thresholdName, "Stored threshold curve");
  else
    std::snprintf(thresholdName, sizeof thresholdName, "Video now");
  const char* signalName = signal == adbuf100 ? "Video at start" : "Video";

  SetAxisScalingMode(pHandle, PANEL_GRAPHVideo, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, YAXISMAX);
  DeleteGraphPlot(pHandle, PANEL_GRAPHVideo, kAllPlots, VAL_IMMEDIATE_DRAW);
  const int signalPlot =
      PlotXY(pHandle, PANEL_GRAPHVideo, x, signal, kCurvePoints, VAL_THIN_LINE, kRed);
  const int thresholdPlot = PlotXY(pHandle, PANEL_GRAPHVideo, x, threshold, kCurvePoints,
                                   aboveTop ? VAL_DASHED_LINE : VAL_THIN_LINE, kDarkGreen);
  SetPlotName(pHandle, PANEL_GRAPHVideo, signalPlot, signalName);
  SetPlotName(pHandle, PANEL_GRAPHVideo, thresholdPlot, thresholdName);

  std::copy(x, x + kCurvePoints, g_shown.x);
  std::copy(signal, signal + kCurvePoints, g_shown.signal);
  std::copy(threshold, threshold + kCurvePoints, g_shown.threshold);
  g_shown.signalColumn = signal == adbuf100 ? "video_at_start" : "video";
  g_shown.thresholdColumn = threshold == thdArrayEE ? "stored_threshold"
                            : signal == adbuf100    ? "video_now"
                                                    : "threshold";
  g_shown.drawn = true;
}

bool VideoLineShown() { return g_shown.fromSensor; }

std::string ShownVideoCsv() {
  if (!g_shown.drawn)
    return strip::CurveCsv(nullptr, nullptr, nullptr, 0, g_shown.signalColumn,
                           g_shown.thresholdColumn);
  return strip::CurveCsv(g_shown.x, g_shown.signal, g_shown.threshold, kCurvePoints,
                         g_shown.signalColumn, g_shown.thresholdColumn);
}

void SetUpVideoGraph() {
  // Below the plot the legend covers no part of the curve.
  PlaceLegendBelow(pHandle, PANEL_GRAPHVideo);
}

void PushVIDEO() {
  ++loop_depth;
  ++loop_runs;
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_VISIBLE, 0);
  SetCtrlAttribute(pHandle, PANEL_GRAPHVideo, ATTR_VISIBLE, 1);
  dimLoopButtons(1);
  stop_flag = 0;

  g_held.count = 0;
  g_held.refused = false;
  do {
    // A raw request without reply has set stop_flag; no blocks are read in that cycle.
    const bool raw = PushGETRAW() == 1;
    if (takeHeldLine()) DrawAtDisplayRate(drawVideoView);
    if (raw) {
      CopyPPtoRAWVars();
      g_held.source = src_flag;
      g_held.passedOverAt = BytesPassedOver();
      g_held.count = ReadCurveBlocksAtCount(src_flag, g_held.words);
      // The curve keeps the line before a refused one: the status line says so once this
      // cycle's blocks are read, or an old curve would pass for a new one.
      if (g_held.refused) ShowText(kLineRefused);
      g_held.refused = false;

      TakeBarValues();
      followProcedure();
      DrawAtDisplayRate(drawVideoView);
    } else {
      stop_flag = 1;
    }
    // Nothing to wait for here: the next raw request goes out at once.
    PumpPendingEvents();
  } while (stop_flag == 0);
  // The last line read is the one left on show.
  if (g_held.count > 0) {
    takeLastLine();
    DrawAtDisplayRate(drawVideoView);
  }
  DrawAllPendingNow();

  dimLoopButtons(0);
  --loop_depth;
}

ORVEX_CALLBACK(CC_BTNVideo) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  ForceRamTarget();
  src_flag = 0;
  PushVIDEO();
  return 0;
}

ORVEX_CALLBACK(CC_SLIDEVideoThreshold) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_VAL_CHANGED) return 0;
  unsigned short v = 0;
  GetCtrlVal(pPara2, PARA2_SLIDEVideoThreshold, &v);
  // The parameter word follows at the next panel read.
  FillThresholdLine(v);
  PlotVIDEOCurve(adcbuf, thdArray, xArray);
  return 0;
}
