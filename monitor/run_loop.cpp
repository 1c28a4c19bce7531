#include "monitor/run_loop.h"

#include <chrono>

#include "state/controls.h"
#include "state/globals.h"
#include "link/exchange.h"
#include "core/frame_codec.h"
#include "core/page_map.h"
#include "params/page_copy.h"
#include "params/transfer.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/view_pacer.h"

namespace {

void setDimmed(int control, int dimmed) { SetCtrlAttribute(pHandle, control, ATTR_DIMMED, dimmed); }

// The raw request: pp as it stands (the run loop puts the first page in), no sub. The loop's
// own requests leave the status line to whatever a command pressed meanwhile has said.
Request rawRequest() {
  Request request{frame::Order::RawValues};
  request.textOnlyWhenWritten = true;
  return request;
}

struct Listener {
  RawValuesListener call = nullptr;
  void* context = nullptr;
};
Listener g_listeners[kRawValuesListeners];

void notifyListeners(const LiveSample& sample) {
  for (const Listener& l : g_listeners)
    if (l.call) l.call(l.context, sample);
}

uint64_t g_sequence = 0;  // raw-values replies decoded since the program started

LiveSample decodeSample() {
  LiveSample sample;
  sample.values = pages::DecodeRawValues(pp);
  sample.sequence = ++g_sequence;
  sample.time = Timer();
  sample.wallMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return sample;
}

RunLoopViews g_views = nullptr;

}  // namespace

void SetRunLoopViews(RunLoopViews views) { g_views = views; }

void TakeEmptyMinimumAsOne() {
  if (anaMin == ccdsubpixel) anaMin = 1;
}

bool AddRawValuesListener(RawValuesListener listener, void* context) {
  for (const Listener& l : g_listeners)
    if (l.call == listener && l.context == context) return true;
  for (Listener& l : g_listeners) {
    if (l.call) continue;
    l = Listener{listener, context};
    return true;
  }
  return false;
}

void RemoveRawValuesListener(RawValuesListener listener, void* context) {
  for (Listener& l : g_listeners)
    if (l.call == listener && l.context == context) l = Listener{};
}

int PushGETRAW() {
  // pp goes out as it stands: the sensor does not look at the payload of a raw request.
  const LinkResult result = Exchange(rawRequest());
  // "Line Ok!" only once the sensor has answered: a request written to a silent line is not
  // a line that works.
  if (result == LinkResult::Ok) {
    ShowText("Line Ok!");
    return 1;
  }
  // Given up for a close or a port change: the status line belongs to those.
  if (result != LinkResult::Aborted) ShowText(FailureText(result, "Timeout RS232-Line!"));
  stop_flag = 1;
  return 0;
}

void PushRUN() {
  ++loop_depth;
  ++loop_runs;
  SetCtrlAttribute(pHandle, PANEL_GRAPHVideo, ATTR_VISIBLE, 0);
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_VISIBLE, 1);
  setDimmed(PANEL_BTNRun, 1);
  setDimmed(PANEL_BTNGet, 1);
  // Live values come from RAM: the parameter commands must not aim at EEPROM or a file
  // while the sensor is being polled.
  ForceRamTarget();

  // The first request may time out and set stop_flag itself, so the loop clears stop_flag
  // after it; a stop asked for meanwhile (Stop, close, port change, discard) still ends it.
  const unsigned stopsBefore = StopRequests();
  bool haveReply = PushGETRAW() == 1;
  stop_flag = StopRequests() == stopsBefore && !LinkAborted() ? 0 : 1;

  // Ping-pong: the next request leaves as soon as a reply has been decoded, before anything
  // is drawn, so the line sets the pace. Each reply enters the statistics and the window's
  // history at once; the window's views are drawn from the newest one at display rate, not
  // once per reply. The timeout counts from the last request. A command pressed meanwhile
  // lets this loop's request be answered into `request` first and sends its own; the loop
  // then goes on where it was.
  PendingReply request;
  const double timeout = ScaledTimeout(TIMEOUT);
  double start = Timer();
  while (stop_flag == 0) {
    if (haveReply) {
      haveReply = false;
      // Decoded once: the globals are set from the sample, and every listener gets it.
      const LiveSample sample = decodeSample();
      CopyRawValuesToVars(sample.values);
      CopyVarsToPP(0);
      BeginRequest(rawRequest(), request);
      start = request.sentAt;
      notifyListeners(sample);
      graph_flag = 0;
      TakeEmptyMinimumAsOne();
      if (g_views) g_views(sample);
    }
    if (request.done) {
      const LinkResult result = TakeReply(request);
      request.done = false;
      if (result == LinkResult::Ok) {
        haveReply = true;
        continue;
      }
      if (result == LinkResult::Aborted) break;
      ShowText(FailureText(result, "Timeout RS232-Line!"));
      stop_flag = 1;
      break;
    }
    // Without a request on the line (the first one was not answered) the loop still ends.
    if (!request.inFlight && Timer() - start > timeout) {
      ShowText("Timeout RS232-Line!");
      stop_flag = 1;
      break;
    }
    PumpEvents();
  }
  // A stop leaves the last request on the line. Its reply (or its timeout) is awaited and not
  // drawn, so that the next request never reaches a sensor that is still answering this one.
  while (request.inFlight) PumpEvents();

  // The last reply taken is the one left on show.
  DrawAllPendingNow();
  rx_flag = 0;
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
  // The loop's routine texts never reach the status line; it says the loop was stopped.
  if (loop_depth > 0) ShowText("Stopped");
  RequestStop();
  setDimmed(PANEL_BTNGet, 0);
  setDimmed(PANEL_BTNRun, 0);
  return 0;
}
