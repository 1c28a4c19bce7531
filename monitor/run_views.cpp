#include "monitor/run_views.h"

#include "monitor/bar_graph.h"
#include "monitor/run_loop.h"
#include "monitor/strip_chart.h"
#include "platform/view_pacer.h"
#include "state/globals.h"

namespace {

// Drawn from the newest reply at display rate.
void drawRunView() {
  DrawVIDEOBarGraph();
  DrawRAWStrip();
}

// Every reply, with the next request already on the line.
void takeReply(const LiveSample& sample) {
  TakeBarValues();
  // A calibration's replies measure the reference objects through the calibration line, not
  // the run: they stay out of the run's strip chart (and its statistics).
  if (calib_flag == 0) PushRAWSample(sample);
  DrawAtDisplayRate(drawRunView);
}

}  // namespace

void StartRunViews() { SetRunLoopViews(takeReply); }
