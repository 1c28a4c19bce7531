#include "monitor/run_loop.h"

#include "app/controls.h"
#include "app/globals.h"
#include "link/exchange.h"
#include "link/frame_codec.h"
#include "monitor/bar_graph.h"
#include "monitor/strip_chart.h"
#include "params/page_copy.h"
#include "params/transfer.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "platform/ui.h"

namespace {

void flushBoth() {
  FlushInQ(com);
  FlushOutQ(com);
}

void setDimmed(int control, int dimmed) { SetCtrlAttribute(pHandle, control, ATTR_DIMMED, dimmed); }

// Stop presses so far. The first single request of a run may time out and set stop_flag
// itself, so the loop clears stop_flag after it; a Stop pressed meanwhile is told apart by
// this count and still ends the run.
unsigned g_stopPresses = 0;

}  // namespace

int PushGETRAW() {
  flushBoth();
  parameter[1] = 8;
  parameter[2] = 0;
  // pp goes out as it stands: the sensor does not look at the payload of a raw request.
  FillTxBuf(parameter[1], parameter[2], pp);
  if (WriteTxBuf() == frame::kFrameBytes) ShowText("Line Ok!");
  rx_flag = 0;
  const double start = Timer();
  for (;;) {
    if (rx_flag == 1) return 1;
    ProcessSystemEvents();
    if (Timer() - start > TIMEOUT) {
      ShowText("Timeout RS232-Line!");
      stop_flag = 1;
      return 0;
    }
  }
}

void PushRUN() {
  ++loop_depth;
  SetCtrlAttribute(pHandle, PANEL_GRAPHVideo, ATTR_VISIBLE, 0);
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_VISIBLE, 1);
  setDimmed(PANEL_BTNRun, 1);
  setDimmed(PANEL_BTNGet, 1);
  // Live values come from RAM: the parameter commands must not aim at EEPROM or a file
  // while the sensor is being polled.
  ForceRamTarget();

  const unsigned pressesBefore = g_stopPresses;
  PushGETRAW();

  double start = Timer();
  stop_flag = g_stopPresses == pressesBefore ? 0 : 1;
  // Ping-pong: the next request leaves in the cycle that sees the previous reply, right after
  // it has been drawn, so the line sets the pace. The timeout counts from the last request.
  while (stop_flag == 0) {
    if (graph_flag == 1) {
      CopyPPtoRAWVars();
      PlotVIDEOBarGraph();
      PlotRAWGraphX8();
      graph_flag = 0;
      flushBoth();
    }
    if (rx_flag == 1) {
      flushBoth();
      CopyVarsToPP(0);
      FillTxBuf(8, 0, pp);
      rx_flag = 0;
      start = Timer();
      WriteTxBuf();
    }
    if (Timer() - start > TIMEOUT) {
      ShowText("Timeout RS232-Line!");
      stop_flag = 1;
      break;
    }
    ProcessSystemEvents();
  }

  rx_flag = 0;
  flushBoth();
  graph_flag = 0;
  setDimmed(PANEL_BTNRun, 0);
  setDimmed(PANEL_BTNGet, 0);
  setDimmed(PANEL_BTNVideo, 0);
  --loop_depth;
}

ORVEX_CALLBACK(CC_BTNRun) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_COMMIT) PushRUN();
  return 0;
}

ORVEX_CALLBACK(CC_BTNStop) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_LEFT_CLICK) return 0;
  ++g_stopPresses;
  stop_flag = 1;
  setDimmed(PANEL_BTNGet, 0);
  setDimmed(PANEL_BTNRun, 0);
  return 0;
}
