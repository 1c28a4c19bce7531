// The one table that binds each control to its callback.
#include <algorithm>
#include <cstdint>

#include "state/controls.h"
#include "state/globals.h"
#include "app/page_switch.h"
#include "calibration/calib_fit.h"
#include "calibration/calib_mode.h"
#include "link/exchange.h"
#include "app/line_setup.h"
#include "app/broker_publish.h"
#include "app/status_line.h"
#include "link/port_setup.h"
#include "monitor/edge_window.h"
#include "monitor/live_stats.h"
#include "monitor/strip_chart.h"
#include "monitor/record_export.h"
#include "app/traffic_view.h"
#include "monitor/run_loop.h"
#include "monitor/video_view.h"
#include "params/page_compare.h"
#include "params/transfer.h"
#include "tracking/auto_track.h"
#include "tracking/stored_threshold.h"

namespace {

// `exchange`: the control starts an exchange with the sensor (or a loop of them), or chooses
// where one goes, so its presses are held while another sequence of exchanges runs (see
// dispatch).
struct Binding {
  int resource;
  int control;
  CtrlCallbackPtr callback;
  bool exchange = false;
};

const Binding kBindings[] = {
    {PANEL, PANEL_DropDCom, CC_DropDCom, true},
    // A target change is shown at once and takes effect when a running Get or Send has ended
    // (the callbacks hold it themselves, last choice winning), so that sequence's pages all
    // come from, or all go to, the target it started with. Held here, a press would read its
    // button only after later presses had changed it, and two buttons would stay on.
    {PANEL, PANEL_RBTRam, CC_RBTRam},
    {PANEL, PANEL_RBTEeprom, CC_RBTEeprom},
    {PANEL, PANEL_RBTFile, CC_RBTFile},
    {PANEL, PANEL_BTNGet, CC_BTNGet, true},
    {PANEL, PANEL_BTNSend, CC_BTNSend, true},
    {PANEL, PANEL_BTNRun, CC_BTNRun, true},
    {PANEL, PANEL_BTNVideo, CC_BTNVideo, true},
    {PANEL, PANEL_BTNStop, CC_BTNStop},
    {PANEL, PANEL_NEDITEdgeLeft, CC_NEDITEdgeLeft},
    {PANEL, PANEL_NEDITEdgeRight, CC_NEDITEdgeRight},
    {PANEL, PANEL_TOGGBTN_Para1, CC_TOGGBTN_Para1},
    {PANEL, PANEL_TOGGBTN_Para2, CC_TOGGBTN_Para2},
    {PANEL, PANEL_TOGGBTN_Calib, CC_TOGGBTN_Calib},
    {PANEL, PANEL_ButtonTeach, CC_ButtonTeach, true},
    {PANEL, PANEL_BTNStatReset, CC_BTNStatReset},
    {PANEL, PANEL_TOGGBTN_Record, CC_TOGGBTN_Record},
    {PANEL, PANEL_BTNExportStrip, CC_BTNExportStrip},
    {PANEL, PANEL_BTNSaveGraph, CC_BTNSaveGraph},
    {PANEL, PANEL_BTNTraffic, CC_BTNTraffic},
    {PANEL, PANEL_BTNCompare, CC_BTNCompare, true},
    {PANEL, PANEL_BTNMqtt, CC_BTNMqtt},
    {PANEL, PANEL_TOGGBTN_StripPause, CC_TOGGBTN_StripPause},
    {PANEL, PANEL_BTNStripReset, CC_BTNStripReset},
    {PANEL, PANEL_TXTStatus, CC_TXTStatus},
    {PANEL, PANEL_TOGGBTN_Messages, CC_TOGGBTN_Messages},
    {PANEL, PANEL_BTNMessagesCopy, CC_BTNMessagesCopy},
    {PANEL, PANEL_BTNMessagesClear, CC_BTNMessagesClear},
    {PANEL, PANEL_RINGStripHistory, CC_RINGStripHistory},
    {TRAFFIC, TRAFFIC_TOGGBTN_TrafficPause, CC_TOGGBTN_TrafficPause},
    {TRAFFIC, TRAFFIC_BTNTrafficCopy, CC_BTNTrafficCopy},
    {TRAFFIC, TRAFFIC_BTNTrafficClose, CC_BTNTrafficClose},
    {PARA1, PARA1_NEDITTolerance, CC_NEDITTolerance},
    {PARA2, PARA2_SLIDEVideoThreshold, CC_SLIDEVideoThreshold},
    {PARA2, PARA2_CBTNAutoPower, CC_CBTNAutoPower, true},
    {PARA2, PARA2_CBTNAutoTrackThreshold, CC_CBTNAutoTrackThreshold, true},
    {PARA2, PARA2_BTNExitAutoTrack, CC_BTNExitAutoTrack, true},
    {PARA2, PARA2_CBTNSaveThreshold, CC_CBTNSaveThreshold, true},
    {PARA2, PARA2_CBTNGetThreshold, CC_CBTNGetThreshold, true},
    {CALIB, CALIB_CheckStep1, CC_CheckStep1, true},
    {CALIB, CALIB_CheckStep2, CC_CheckStep2, true},
    {CALIB, CALIB_ButtonAcceptObject1, CC_ButtonAcceptObject1},
    {CALIB, CALIB_ButtonAcceptObject2, CC_ButtonAcceptObject2},
    {CALIB, CALIB_ButtonDoFit, CC_ButtonDoFit},
    {CALIB, CALIB_ButtonSaveCalValues, CC_ButtonSaveCalValues, true},
    {CALIB, CALIB_ButtonDiscardCalibration, CC_DiscardCalibration, true},
    {CALIB, CALIB_ButtonReset, CC_ButtonReset, true},
};

int handleOf(int resource) {
  switch (resource) {
    case PANEL: return pHandle;
    case PARA1: return pPara1;
    case PARA2: return pPara2;
    case TRAFFIC: return TrafficPanel();
    default: return pCalib;
  }
}

// Presses held while a sequence of exchanges (a Get, a Send, the start-up, a command) runs:
// run after it, in the order they came. A Get pressed during a Send would otherwise put its
// frames between the Send's, and the replies would land in the wrong place.
struct HeldPress {
  int panel, control, event, eventData1, eventData2;
  intptr_t binding;
};
constexpr int kMaxHeld = 16;
HeldPress g_held[kMaxHeld];
int g_heldCount = 0;
bool g_replayPosted = false;

int dispatch(int panel, int control, int event, void* callbackData, int eventData1,
             int eventData2) {
  const intptr_t index = reinterpret_cast<intptr_t>(callbackData);
  const Binding& b = kBindings[index];
  // A left press only asks a loop to stop (Stop, the stored-threshold button): never held.
  if (b.exchange && event != EVENT_LEFT_CLICK && LinkBusy()) {
    if (g_heldCount < kMaxHeld)
      g_held[g_heldCount++] = HeldPress{panel, control, event, eventData1, eventData2, index};
    return 0;
  }
  return b.callback(panel, control, event, nullptr, eventData1, eventData2);
}

void replayHeld() {
  g_replayPosted = false;
  while (g_heldCount > 0 && !LinkBusy()) {
    const HeldPress p = g_held[0];
    std::copy(g_held + 1, g_held + g_heldCount, g_held);
    --g_heldCount;
    // A held Run or Video starts a loop that returns only at Stop: the presses behind it are
    // then taken from the loop's own event handling, as if pressed inside the loop. Behind a
    // Get or a Send the next replay finds the line busy and waits for that sequence's end.
    if (g_heldCount > 0 && !g_replayPosted) {
      g_replayPosted = true;
      PostDeferredCall(replayHeld);
    }
    dispatch(p.panel, p.control, p.event, reinterpret_cast<void*>(p.binding), p.eventData1,
             p.eventData2);
  }
}

void onLinkIdle() {
  // The target chosen meanwhile first: a held Get or Send then uses the one on show.
  TakeChosenTarget();
  if (g_heldCount == 0 || g_replayPosted) return;
  g_replayPosted = true;
  PostDeferredCall(replayHeld);
}

}  // namespace

void InstallCallbacks() {
  g_heldCount = 0;
  g_replayPosted = false;
  SetLinkIdleHook(onLinkIdle);
  const intptr_t count = sizeof kBindings / sizeof kBindings[0];
  for (intptr_t i = 0; i < count; ++i)
    InstallCtrlCallback(handleOf(kBindings[i].resource), kBindings[i].control, dispatch,
                        reinterpret_cast<void*>(i));
}
