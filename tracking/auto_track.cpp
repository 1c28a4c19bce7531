#include "tracking/auto_track.h"

void ActivateAutoTrack(int) {}
ORVEX_CALLBACK(CC_CBTNAutoPower) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
ORVEX_CALLBACK(CC_CBTNAutoTrackThreshold) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
ORVEX_CALLBACK(CC_BTNExitAutoTrack) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
