#include "monitor/run_loop.h"

int PushGETRAW() { return 0; }
void PushRUN() {}
ORVEX_CALLBACK(CC_BTNRun) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
ORVEX_CALLBACK(CC_BTNStop) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
