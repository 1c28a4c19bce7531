#include "calibration/calib_fit.h"

ORVEX_CALLBACK(CC_ButtonAcceptObject1) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
ORVEX_CALLBACK(CC_ButtonAcceptObject2) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
ORVEX_CALLBACK(CC_ButtonDoFit) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
ORVEX_CALLBACK(CC_ButtonSaveCalValues) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
