#include "link/port_setup.h"

#include "app/controls.h"
#include "app/globals.h"
#include "link/exchange.h"
#include "link/identification.h"
#include "params/page_copy.h"
#include "params/transfer.h"
#include "platform/serial.h"
#include "platform/timing.h"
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

void InitRS232(int port) {
  const int opened = OpenComConfig(port, "", 19200, kParityNone, 8, 1, 4096, 4096);
  if (opened < 0) {
    ShowStatusText(openFailureText(opened));
    return;
  }
  SetComTime(port, TIMEOUT);
  FlushInQ(port);
  FlushOutQ(port);
  SetCTSMode(port, 0);
  InstallFrameHandler(port);

  if (CheckComLine(port) != 1) {
    ShowStatus();
    return;
  }
  // The start-up conversation: each step reports its own outcome as it goes, so the status
  // line ends with the outcome of the last one (the firmware text after a good start).
  Delay(0.1);
  if (GetHARDWAREInfo() == 0) ShowStatusText("Error reading HARDWARE-info!");
  Delay(0.1);
  PushGET(RAM, 0);
  Delay(0.1);
  PushGET(RAM, 1);
  Delay(0.1);
  GetEEThreshold();
  if (GetVERSIONInfo() < 72) SetStatus("Error reading firmware-info!");
  ShowStatus();
}

int CheckComLine(int port) {
  parameter[1] = 5;
  parameter[2] = 0;
  CopyVarsToPP(0);
  FillTxBuf(5, 0, pp);
  FlushOutQ(port);
  FlushInQ(port);
  rx_flag = 0;
  WriteTxBuf(port);

  int result = 0;
  if (WaitRxFull() == 1) {
    pp[0] = static_cast<uint16_t>((szReadBuf[0] << 8) | szReadBuf[1]);
    if (pp[0] == 0x00AA) {
      SetStatus("Echo Check - Line Ok!");
      result = 1;
    } else {
      SetStatus("read error - not sync byte 0xAA!");
    }
  }
  ShowStatus();
  return result;
}

ORVEX_CALLBACK(CC_DropDCom) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  stop_flag = 1;
  CloseCom(com);
  GetCtrlVal(pHandle, PANEL_DropDCom, &com);
  ShowText("Init COM-Port ...");
  InitRS232(com);
  return 0;
}
