#include "monitor/strip_chart.h"

#include "state/controls.h"
#include "state/globals.h"
#include "core/strip_math.h"
#include "platform/ui.h"

namespace {

// The history of the last 100 samples of the five traces, interleaved (element 5k + t - 1 is
// sample k of trace t, oldest first). It outlives a run, so a new run continues it.
double arrayNORM[strip::kHistory];

long g_pushed = 0;

constexpr int kTraceColour[strip::kTraces] = {0x008000, 0x008000, 0x000000, 0xff0000, 0xff0000};

strip::Limits currentLimits() {
  return strip::ComputeLimits(parameter[9], parameter[10], Mvalue, ccdvirtpixel);
}

}  // namespace

void PushRAWSample() {
  const int v = strip::OutputValue(parameter[13], Mvalue, anaMax, anaMin, ccdvirtpixel);
  strip::PushSample(arrayNORM, currentLimits(), Mvalue, v);
  ++g_pushed;
}

void PlotRAWGraphX8() {
  PushRAWSample();
  DrawRAWStrip();
}

void SetUpStripChart() {
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_NUM_TRACES, strip::kTraces);
  // The two limits are one band: only the upper one is named.
  const char* names[strip::kTraces] = {"tolerance band", "", "set point", "measured value",
                                       "output value"};
  for (int t = 0; t < strip::kTraces; ++t) SetTraceName(pHandle, PANEL_STRIPRaw, t + 1, names[t]);
  SetTraceBand(pHandle, PANEL_STRIPRaw, 4, 2, 1, "out of tolerance");
  PlaceLegendBelow(pHandle, PANEL_STRIPRaw);
  EnableGraphViewControl(pHandle, PANEL_STRIPRaw);
}

void DrawRAWStrip() {
  // The zoomed range follows the newest sample.
  const strip::Limits limits = currentLimits();

  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_POINTS_PER_SCREEN, strip::kPointsPerScreen);
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_NUM_TRACES, strip::kTraces);
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_SCROLL_MODE, 1);  // newest at the right

  int zoom = 0;
  GetCtrlVal(pHandle, PANEL_BINSWStripZoom, &zoom);
  if (zoom == 0)
    SetAxisScalingMode(pHandle, PANEL_STRIPRaw, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, ccdvirtpixel);
  else
    SetAxisScalingMode(pHandle, PANEL_STRIPRaw, VAL_LEFT_YAXIS, VAL_MANUAL, limits.ymin,
                       limits.ymax);

  for (int t = 0; t < strip::kTraces; ++t)
    SetTraceAttribute(pHandle, PANEL_STRIPRaw, t + 1, ATTR_TRACE_COLOR, kTraceColour[t]);

  PlotStripChart(pHandle, PANEL_STRIPRaw, arrayNORM, strip::kHistory, 0, 0);
}

const double* StripHistory() { return arrayNORM; }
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
