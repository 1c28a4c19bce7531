#include "tracking/stored_threshold.h"

#include "state/controls.h"
#include "state/globals.h"
#include "link/data_block.h"
#include "link/exchange.h"
#include "monitor/bar_graph.h"
#include "monitor/video_view.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "tracking/auto_track.h"

int GetEEThreshold() {
  // The switch as the panel shows it now, not parameter[17]: the user may have flipped it
  // since the panels were last read.
  unsigned short source = 0;
  GetCtrlVal(pPara2, PARA2_BINSWThresholdSource, &source);
  // No raw values come with the curve: the bar graph is drawn again from those taken last, and
  // before any ("—" at the start-up) the readings stay empty rather than showing zeros.
  if (source == 0) {
    DrawVIDEOBarGraph();
    PlotVIDEOCurve(adcbuf, thdArray, xArray);
    return 1;
  }
  src_flag = 1;
  const bool whole = ReadCurveBlocks(1) == kCurvePoints;
  DrawVIDEOBarGraph();
  PlotVIDEOCurve(adcbuf, thdArrayEE, xArray);
  return whole ? 1 : 0;
}

ORVEX_CALLBACK(CC_CBTNGetThreshold) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_LEFT_CLICK) {
    // The press ends a running loop first, so that its pass is over before the commit reads.
    RequestStop();
    ProcessSystemEvents();
    Delay(0.1);
  } else if (event == EVENT_COMMIT) {
    LinkSequence busy;
    GetEEThreshold();
  }
  return 0;
}

ORVEX_CALLBACK(CC_CBTNSaveThreshold) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_COMMIT) ActivateAutoTrack(3);
  return 0;
}
