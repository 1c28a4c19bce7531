#include "tracking/stored_threshold.h"

void GetEEThreshold() {}
ORVEX_CALLBACK(CC_CBTNGetThreshold) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
ORVEX_CALLBACK(CC_CBTNSaveThreshold) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
