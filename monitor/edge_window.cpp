#include "monitor/edge_window.h"

#include <cstdio>
#include <cstring>

#include "state/controls.h"
#include "state/globals.h"
#include "link/exchange.h"
#include "core/frame_codec.h"
#include "params/panel_binding.h"
#include "params/transfer.h"
#include "platform/ui.h"

namespace {

// How long the teach order waits for the sensor's answer before it counts as not taught.
constexpr double kTeachWait = 1.5;

}  // namespace

// A limit outside the CCD window is pulled one position inside the far end (pixE - 1 for
// the left limit, pixB + 1 for the right one); only a corrected value reaches the parameter
// word, a value inside the window waits for the next panel read.
ORVEX_CALLBACK(CC_NEDITEdgeLeft) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  unsigned short v = 0;
  GetCtrlVal(pHandle, PANEL_NEDITEdgeLeft, &v);
  if (v < pixB) {
    v = pixB;
    parameter[7] = v;
  }
  if (v > pixE) {
    v = static_cast<unsigned short>(pixE - 1);
    parameter[7] = v;
  }
  SetCtrlVal(pHandle, PANEL_NEDITEdgeLeft, v);
  SetGraphCursor(pHandle, PANEL_GRAPHBar, 2, v, 1.0);
  return 0;
}

ORVEX_CALLBACK(CC_NEDITEdgeRight) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  unsigned short v = 0;
  GetCtrlVal(pHandle, PANEL_NEDITEdgeRight, &v);
  if (v > pixE) {
    v = pixE;
    parameter[8] = v;
  }
  if (v < pixB) {
    v = static_cast<unsigned short>(pixB + 1);
    parameter[8] = v;
  }
  SetCtrlVal(pHandle, PANEL_NEDITEdgeRight, v);
  SetGraphCursor(pHandle, PANEL_GRAPHBar, 3, v, 1.0);
  return 0;
}

// A typed tolerance is not the sensor's until it is sent: the reading on the main panel keeps
// the sensor's, and the edit's label says that the typed one is unsent.
ORVEX_CALLBACK(CC_NEDITTolerance) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_VAL_CHANGED) return 0;
  MarkUnsentTolerance();
  return 0;
}

// The sensor takes its current measured value as the new set point and answers the order;
// only that answer tells that it did, so success is said once it is in. The first page, which
// holds the set point, is then read back by the caller; the panels show the taught set point,
// so that the next Send does not put the old one back (edits not yet sent are taken into the
// block first, so the refresh keeps them).
int TeachSetPoint() {
  LinkSequence busy;
  Request request{frame::Order::Teach};
  request.timeout = kTeachWait;
  request.waitingText = "Teaching new setpoint value ...";
  const LinkResult result = Exchange(request);
  if (result == LinkResult::Ok) {
    ShowStatusText("New setpoint value teached!");
    return 1;
  }
  // Without it the caller says what happened (a foreign sync word, silence, a close).
  if (result == LinkResult::BadSync) ShowStatusText(FailureText(result, ""));
  return 0;
}

ORVEX_CALLBACK(CC_ButtonTeach) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  LinkSequence busy;
  const uint16_t setPointBefore = parameter[9];
  const bool taught = TeachSetPoint() == 1;
  if (LinkAborted()) return 0;
  // The first page is read back either way: without the sensor's answer to the teach order it
  // still tells which set point is in force (a sensor may take the order and lose its answer).
  GetPanelValues();
  PushGET(RAM, 0);
  const bool readBack = std::strcmp(szStatus, "Parameter-frame received! - Line Ok!") == 0;
  if (rx_flag == 1) SetPanelValues();
  char text[kTextLen + 1];
  if (taught) {
    // The page came back: the user sees which value the sensor took as its set point.
    if (!readBack) return 0;
    std::snprintf(text, sizeof text, "Set point taught: %u px", unsigned{parameter[9]});
  } else if (readBack && parameter[9] != setPointBefore) {
    std::snprintf(text, sizeof text, "Teach not answered - the sensor's set point is now %u px!",
                  unsigned{parameter[9]});
  } else {
    std::snprintf(text, sizeof text, "Teach not answered - set point still %u px!",
                  unsigned{readBack ? parameter[9] : setPointBefore});
  }
  ShowStatusText(text);
  return 0;
}
