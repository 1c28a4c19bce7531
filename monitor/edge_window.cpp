#include "monitor/edge_window.h"

ORVEX_CALLBACK(CC_NEDITEdgeLeft) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
ORVEX_CALLBACK(CC_NEDITEdgeRight) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
ORVEX_CALLBACK(CC_NEDITTolerance) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
ORVEX_CALLBACK(CC_ButtonTeach) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
