#include "link/port_setup.h"

#include "app/controls.h"
#include "app/globals.h"
#include "link/exchange.h"
#include "link/identification.h"
#include "params/page_copy.h"
#include "params/transfer.h"
#include "platform/serial.h"
#include "platform/ui.h"
#include "tracking/stored_threshold.h"

namespace {

const char* openFailureText(int code) {
  switch (code) {
    case -1: return "Unknown system error";
    case -2: return "Invalid port number";
    case -3: return "Port is not open";
    case -4: return "Unknown I/0 error";
    case -6: return "No serial port found";
    case -7: return "Cannot open port";
    case -13: return "Invalid parameter";
    case -99: return "Timeout";
    default: return "RS-232 error!";
  }
}

}  // namespace

int OpenSensorPort(int port) {
  const int opened = OpenComConfig(port, "", 19200, kParityNone, 8, 1, 4096, 4096);
  if (opened < 0) {
    ShowStatusText(openFailureText(opened));
    return opened;
  }
  SetComTime(port, TIMEOUT);
  FlushInQ(port);
  FlushOutQ(port);
  SetCTSMode(port, 0);
  InstallFrameHandler(port);
  return 0;
}

void InitRS232(int port) {
  if (OpenSensorPort(port) < 0) return;

  // Presses that would start another exchange wait until the conversation is over.
  LinkSequence busy;
  if (CheckComLine(port) != 1) {
    ShowStatus();
    return;
  }
  // The start-up conversation: each step reports its own outcome as it goes. The pauses
  // handle events, so each text is on the screen before the next step starts.
  Pause(0.1);
  const bool identified = GetHARDWAREInfo() != 0;
  if (!identified) ShowStatusText("Error reading HARDWARE-info!");
  Pause(0.1);
  PushGET(RAM, 0);
  Pause(0.1);
  PushGET(RAM, 1);
  Pause(0.1);
  GetEEThreshold();
  if (LinkAborted()) return;
  if (identified) {
    if (GetVERSIONInfo() < 72) SetStatus("Error reading firmware-info!");
  } else {
    // Without the board type the firmware text cannot be read right; the failed
    // identification is what the user must see at the end.
    SetStatus("Error reading HARDWARE-info!");
  }
  ShowStatus();
}

int CheckComLine(int /*port*/) {
  WaitLineFree();
  CopyVarsToPP(0);
  const LinkResult result = Exchange(Request{frame::Order::LineCheck});
  int good = 0;
  if (result == LinkResult::Ok || result == LinkResult::BadSync) {
    pp[0] = static_cast<uint16_t>((szReadBuf[0] << 8) | szReadBuf[1]);
    if (pp[0] == 0x00AA) {
      SetStatus("Echo Check - Line Ok!");
      good = 1;
    } else {
      SetStatus("read error - not sync byte 0xAA!");
    }
  } else if (const char* text = FailureText(result, "Timeout-RS-232...")) {
    SetStatus(text);
  }
  ShowStatus();
  return good;
}

ORVEX_CALLBACK(CC_DropDCom) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  RequestStop();
  // A loop's request still on the old port is given up; the loop ends at its next test.
  ReleaseLine();
  CloseCom(com);
  GetCtrlVal(pHandle, PANEL_DropDCom, &com);
  ShowText("Init COM-Port ...");
  InitRS232(com);
  return 0;
}
