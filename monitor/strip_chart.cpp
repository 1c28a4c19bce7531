#include "monitor/strip_chart.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/strip_history.h"
#include "core/strip_math.h"
#include "platform/settings.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "state/controls.h"
#include "state/globals.h"

namespace {

// Every measured sample with the time its reply was taken, for the longest history; the
// same thinned to the plot's columns for the history shown; what the chart is handed. Fixed
// buffers: nothing grows while the tool runs.
strip::History g_history;
strip::Columns g_columns;
strip::Drawing g_drawing;

long g_pushed = 0;
strip::Limits g_newestLimits{};  // the newest sample's band, for the zoomed axis
int g_span = 1;  // index into strip::kSpanSeconds

constexpr char kSpanKey[] = "stripChart/history";

// The chart's traces, in drawing order (the measured value last, on top of the output value,
// which often is the same value): the sample's trace each shows, its colour and legend name.
// The two limits are one band: only the upper one is named.
struct ChartTrace {
  int sampleTrace;
  int colour;
  const char* name;
};
constexpr ChartTrace kChartTraces[strip::kTraces] = {
    {strip::kUpper, 0x008000, "tolerance band"},
    {strip::kLower, 0x008000, ""},
    {strip::kSetPoint, 0x000000, "set point"},
    {strip::kOutput, 0x0060E0, "output value"},
    {strip::kMeasured, 0xFF0000, "measured value"},
};


// One column for every two pixels of the plot's width: a column is drawn with its minimum
// and maximum, so a long history comes to about one point a pixel. In steps of 16 so that a
// window being resized does not thin the whole history again at every step.
int plotColumns() {
  int width = 0;
  GetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_PLOT_AREA_WIDTH, &width);
  const int columns = (width / 2 + 15) / 16 * 16;
  return columns < 32 ? 32 : columns > strip::kMaxColumns ? strip::kMaxColumns : columns;
}

void useSpan(int choice) {
  if (choice < 0 || choice >= strip::kSpanChoices) choice = 1;
  g_span = choice;
  g_columns.reset(strip::kSpanSeconds[choice], g_columns.n > 0 ? g_columns.n : plotColumns());
  strip::Refill(g_history, g_columns);
  SetStripChartSpan(pHandle, PANEL_STRIPRaw, strip::kSpanSeconds[choice]);
}

}  // namespace

void PushRAWSample(const LiveSample& sample) {
  const pages::RawValues& r = sample.values;
  strip::Sample s{};
  s.t = sample.time;
  const strip::Limits limits = strip::ComputeLimits(r.setPoint, r.tolerance, r.mvalue, ccdvirtpixel);
  g_newestLimits = limits;
  s.v[strip::kUpper] = limits.hi;
  s.v[strip::kLower] = limits.lo;
  s.v[strip::kSetPoint] = limits.sp;
  s.v[strip::kMeasured] = r.mvalue;
  // The output's mode (first page word 13) and the line length are the sensor's settings.
  s.v[strip::kOutput] = strip::OutputValue(parameter[13], r.mvalue, r.anaMax, r.anaMin, ccdvirtpixel);
  g_history.push(s);
  g_columns.add(s);
  ++g_pushed;
}

void PushRAWSampleAt(double t) {
  // The live values the globals hold, as a sample taken at `t`.
  LiveSample sample;
  sample.time = t;
  sample.values.mvalue = Mvalue;
  sample.values.setPoint = parameter[9];
  sample.values.tolerance = parameter[10];
  sample.values.anaMax = anaMax;
  sample.values.anaMin = anaMin;
  PushRAWSample(sample);
}

void PlotRAWGraphX8() {
  PushRAWSampleAt(Timer());
  DrawRAWStrip();
}

void SetUpStripChart() {
  // A new window starts with an empty history.
  g_history.clear();
  g_pushed = 0;
  for (int t = 0; t < strip::kTraces; ++t)
    SetTraceName(pHandle, PANEL_STRIPRaw, t + 1, kChartTraces[t].name);
  SetStripChartDots(pHandle, PANEL_STRIPRaw, "out of tolerance");
  PlaceLegendBelow(pHandle, PANEL_STRIPRaw);
  EnableGraphViewControl(pHandle, PANEL_STRIPRaw);
  const int choice = std::atoi(LoadSetting(kSpanKey, "1").c_str());
  g_columns.n = 0;
  useSpan(choice);
  SetCtrlVal(pHandle, PANEL_RINGStripHistory, g_span);
}

void DrawRAWStrip() {
  // The zoomed range follows the newest sample.
  const strip::Limits limits =
      g_pushed > 0 ? g_newestLimits
                   : strip::ComputeLimits(parameter[9], parameter[10], Mvalue, ccdvirtpixel);
  int zoom = 0;
  GetCtrlVal(pHandle, PANEL_BINSWStripZoom, &zoom);
  if (zoom == 0)
    SetAxisScalingMode(pHandle, PANEL_STRIPRaw, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, ccdvirtpixel);
  else
    SetAxisScalingMode(pHandle, PANEL_STRIPRaw, VAL_LEFT_YAXIS, VAL_MANUAL, limits.ymin,
                       limits.ymax);
  for (int t = 0; t < strip::kTraces; ++t)
    SetTraceAttribute(pHandle, PANEL_STRIPRaw, t + 1, ATTR_TRACE_COLOR, kChartTraces[t].colour);

  // The plot has become wider or narrower: thin the history to its new width.
  const int columns = plotColumns();
  if (columns != g_columns.n) {
    g_columns.reset(strip::kSpanSeconds[g_span], columns);
    strip::Refill(g_history, g_columns);
  }
  strip::Draw(g_history, g_columns, g_drawing);
  StripTrace traces[strip::kTraces];
  for (int t = 0; t < strip::kTraces; ++t) {
    const int k = kChartTraces[t].sampleTrace;
    traces[t] = StripTrace{g_drawing.x[k], g_drawing.y[k], g_drawing.count[k]};
  }
  // In most analog-output modes the output value is the measured value: its line would lie
  // hidden under the measured value's, and drawing a long noisy history twice costs twice.
  const int n = g_drawing.count[strip::kMeasured];
  if (g_drawing.thinned && g_drawing.count[strip::kOutput] == n &&
      std::equal(g_drawing.y[strip::kOutput], g_drawing.y[strip::kOutput] + n,
                 g_drawing.y[strip::kMeasured]) &&
      std::equal(g_drawing.x[strip::kOutput], g_drawing.x[strip::kOutput] + n,
                 g_drawing.x[strip::kMeasured]))
    for (StripTrace& trace : traces)
      if (trace.y == g_drawing.y[strip::kOutput]) trace.count = 0;
  PlotStripTraces(pHandle, PANEL_STRIPRaw, traces, strip::kTraces,
                  StripTrace{g_drawing.dotX, g_drawing.dotY, g_drawing.dots});
}

const strip::History& StripHistory() { return g_history; }
double StripSpanSeconds() { return strip::kSpanSeconds[g_span]; }
long StripSamplesPushed() { return g_pushed; }

ORVEX_CALLBACK(CC_TOGGBTN_StripPause) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  int paused = 0;
  GetCtrlVal(pHandle, PANEL_TOGGBTN_StripPause, &paused);
  SetStripChartPaused(pHandle, PANEL_STRIPRaw, paused);
  // The history went on filling meanwhile: show it at once, not only at the next reply.
  if (!paused) DrawRAWStrip();
  return 0;
}

ORVEX_CALLBACK(CC_BTNStripReset) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_COMMIT) ResetGraphView(pHandle, PANEL_STRIPRaw);
  return 0;
}

ORVEX_CALLBACK(CC_RINGStripHistory) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  int choice = 1;
  GetCtrlVal(pHandle, PANEL_RINGStripHistory, &choice);
  useSpan(choice);
  char text[8];
  std::snprintf(text, sizeof text, "%d", g_span);
  StoreSetting(kSpanKey, text);
  DrawRAWStrip();
  return 0;
}
