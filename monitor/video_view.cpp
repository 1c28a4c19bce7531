#include "monitor/video_view.h"

void PlotVIDEOCurve(const uint16_t*, const uint16_t*, const double*) {}
void PushVIDEO() {}
ORVEX_CALLBACK(CC_BTNVideo) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
ORVEX_CALLBACK(CC_SLIDEVideoThreshold) {
  (void)panel, (void)control, (void)event, (void)callbackData, (void)eventData1, (void)eventData2;
  return 0;
}
