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

// How long the teach order waits for the sensor's answer before it gives up silently.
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

// The sensor takes its current measured value as the new set point. Its answer is not looked
// at: it only tells that the first page, which holds the set point, can be read back. The
// panels then show the taught set point, so that the next Send does not put the old one back;
// edits not yet sent are taken into the block first, so the refresh keeps them.
int TeachSetPoint() {
  LinkSequence busy;
  Request request{frame::Order::Teach};
  request.timeout = kTeachWait;
  request.waitingText = "New setpoint value teached!";
  return Exchange(request) == LinkResult::Ok ? 1 : 0;
}

ORVEX_CALLBACK(CC_ButtonTeach) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  LinkSequence busy;
  if (TeachSetPoint() != 1) return 0;
  GetPanelValues();
  PushGET(RAM, 0);
  if (rx_flag == 1) SetPanelValues();
  // The page came back (PushGET said so): the user sees which value the sensor took as its
  // set point.
  if (std::strcmp(szStatus, "Parameter-frame received! - Line Ok!") != 0) return 0;
  char text[kTextLen + 1];
  std::snprintf(text, sizeof text, "Set point taught: %u px", unsigned{parameter[9]});
  ShowStatusText(text);
  return 0;
}
