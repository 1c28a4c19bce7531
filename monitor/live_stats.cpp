#include "monitor/live_stats.h"

#include "monitor/raw_recorder.h"
#include "monitor/run_loop.h"
#include "state/controls.h"
#include "state/globals.h"
#include "platform/ui.h"
#include "platform/view_pacer.h"

#include <cmath>

namespace {

stats::MeasureStats g_stats;
pages::RawValues g_newest{};  // the newest reply counted: its set point and tolerance

void show() {
  // The limits are those of the last reply; with no value yet they do not matter.
  const stats::Capability cap = stats::CapabilityOf(g_stats, g_newest.setPoint, g_newest.tolerance);
  SetCtrlVal(pHandle, PANEL_NUMStatCount, static_cast<double>(g_stats.count()));
  // Of no value nothing is known: "—", not a minimum, mean or share of 0.
  const bool none = g_stats.count() == 0;
  const double nothing = std::nan("");
  SetCtrlVal(pHandle, PANEL_NUMStatMin, none ? nothing : g_stats.min());
  SetCtrlVal(pHandle, PANEL_NUMStatMax, none ? nothing : g_stats.max());
  SetCtrlVal(pHandle, PANEL_NUMStatMean, none ? nothing : g_stats.mean());
  SetCtrlVal(pHandle, PANEL_NUMStatStdDev, none ? nothing : g_stats.stdDev());
  SetCtrlVal(pHandle, PANEL_NUMStatInTol, none ? nothing : 100.0 * g_stats.insideShare());
  // Without spread there is no capability: the boxes are dimmed rather than showing 0.
  SetCtrlVal(pHandle, PANEL_NUMStatCp, none ? nothing : cap.valid ? cap.cp : 0.0);
  SetCtrlVal(pHandle, PANEL_NUMStatCpk, none ? nothing : cap.valid ? cap.cpk : 0.0);
  SetCtrlAttribute(pHandle, PANEL_NUMStatCp, ATTR_DIMMED, cap.valid ? 0 : 1);
  SetCtrlAttribute(pHandle, PANEL_NUMStatCpk, ATTR_DIMMED, cap.valid ? 0 : 1);
}

void onRawValues(void*, const LiveSample& sample) {
  // The replies taken while a calibration runs measure the reference objects: not the run.
  if (calib_flag != 0) return;
  g_newest = sample.values;
  g_stats.add(sample.values.mvalue, live::InTolerance(sample));
  // Counted with every reply, shown at display rate.
  DrawAtDisplayRate(show);
}

}  // namespace

void StartLiveStats() {
  g_stats.reset();
  AddRawValuesListener(onRawValues, nullptr);
  show();
}

void StopLiveStats() {
  RemoveRawValuesListener(onRawValues, nullptr);
  DrawNowIfPending(show);
}

const stats::MeasureStats& LiveStats() { return g_stats; }

void ResetLiveStats() {
  g_stats.reset();
  show();
}

ORVEX_CALLBACK(CC_BTNStatReset) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_COMMIT) ResetLiveStats();
  return 0;
}
