#include "tracking/auto_track.h"

#include <cstring>

#include "state/controls.h"
#include "state/globals.h"
#include "link/command_exchange.h"
#include "link/exchange.h"
#include "monitor/video_view.h"
#include "platform/ui.h"

namespace {

// The procedures need the light band free of objects; the user confirms every start.
bool userConfirmsFreeBand() {
  return ConfirmPopup("ATTENTION!", "Laser light measureing section must be FREE!") != 0;
}

// Starts procedure `mode` after the confirmation and watches it in the video loop, which
// ends by itself once the sensor reports the procedure over. The pressed button stays dimmed
// from the commit until the watch has ended.
void startAndWatch(int button, int mode) {
  SetCtrlAttribute(pPara2, button, ATTR_DIMMED, 1);
  if (userConfirmsFreeBand()) {
    // Threshold tracking is watched against the line as it was before the order went out.
    if (mode == 2) std::memcpy(adbuf100, adcbuf, sizeof adbuf100);
    ActivateAutoTrack(mode);
    src_flag = 0;  // the watch reads the video line, even after the stored curve was read
    act_flag = mode;
    PushVIDEO();
  }
  SetCtrlAttribute(pPara2, button, ATTR_DIMMED, 0);
}

}  // namespace

void ActivateAutoTrack(int mode) {
  // No timeout text here: the status line keeps the waiting text and szStatus holds the
  // timeout for whoever shows it next.
  if (SendCommandOrder(13, static_cast<uint16_t>(mode)) == 0) return;
  if (mode == 1) SetStatus("Threshold auto-tracking activated!");
  if (mode == 0) SetStatus("Threshold auto-tracking stopped!");
  if (mode == 3) SetStatus("Threshold curve stored in sensor!");
  ShowStatus();
}

ORVEX_CALLBACK(CC_CBTNAutoPower) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_COMMIT) startAndWatch(PARA2_CBTNAutoPower, 1);
  return 0;
}

ORVEX_CALLBACK(CC_CBTNAutoTrackThreshold) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_COMMIT) startAndWatch(PARA2_CBTNAutoTrackThreshold, 2);
  return 0;
}

ORVEX_CALLBACK(CC_BTNExitAutoTrack) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_COMMIT) ActivateAutoTrack(0);
  return 0;
}
