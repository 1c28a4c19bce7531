#include "params/transfer.h"

#include "app/controls.h"
#include "app/globals.h"
#include "link/exchange.h"
#include "link/frame_codec.h"
#include "params/page_copy.h"
#include "params/panel_binding.h"
#include "params/para_file.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "platform/ui.h"

namespace {


int writeFrame(uint16_t order, uint16_t page) {
  FillTxBuf(order, page, pp);
  return WriteTxBuf();
}

// Sends both pages to the sensor's RAM (order code 1) or EEPROM (3). No reply is awaited:
// whatever the sensor answers is taken by the frame handler and used by nobody.
void sendPages() {
  parameter[0] = 0x0055;
  parameter[1] = target == EEPROM ? 3 : 1;
  GetPanelValues();
  parameter[2] = 0;
  CopyVarsToPP(0);
  if (writeFrame(parameter[1], 0) == frame::kFrameBytes) ShowText("Transmit ...");
  Delay(0.1);
  parameter[2] = 1;
  CopyVarsToPP(1);
  if (writeFrame(parameter[1], 1) == frame::kFrameBytes) ShowText("Line Ok!");
}

void sendFile() {
  // Both patterns, so that the file can be loaded back whichever name it was saved under.
  const int chosen = FileSelectPopup(proj_dir, "ORVEXpara.dat", "*.dat;*.cfg",
                                     "ORVEX-Series Parameter File", VAL_SAVE_BUTTON, 0, 1, 1, 1,
                                     file_name, sizeof file_name);
  if (chosen == 1) {
    // The old file is replaced only once the new one is complete (SendParaToFile).
    if (ConfirmPopup("ATTENTION!", "Output-File already exists! - Overwrite ?") == 1)
      SendParaToFile();
  } else if (chosen == 2) {
    SendParaToFile();
  }
}

}  // namespace

void PushGET(uint16_t targetArg, uint16_t page) {
  if (targetArg != DATFILE) {
    if (targetArg == RAM) parameter[1] = 2;
    if (targetArg == EEPROM) parameter[1] = 4;
    CopyVarsToPP(page);
    FlushInQ(com);
    FlushOutQ(com);
    if (writeFrame(parameter[1], page) == frame::kFrameBytes) ShowText("Waiting for parameter-frame ...");
    rx_flag = 0;
    const double start = Timer();
    for (;;) {
      ProcessSystemEvents();
      if (rx_flag == 1) {
        GetRxBuf();
        CopyPPtoVars(page);
        SetStatus("Parameter-frame received! - Line Ok!");
        break;
      }
      if (Timer() - start > TIMEOUT) {
        SetStatus("Timeout-RS-232...");
        break;
      }
    }
  }
  ShowStatus();
  if (page == 1) SetPanelValues();
}

ORVEX_CALLBACK(CC_BTNGet) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  if (target == DATFILE) ReadParaFromFile();
  PushGET(static_cast<uint16_t>(target), 0);
  Delay(0.1);
  PushGET(static_cast<uint16_t>(target), 1);
  Delay(0.1);
  return 0;
}

ORVEX_CALLBACK(CC_BTNSend) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  ShowText("Transmit...");
  if (target == DATFILE)
    sendFile();
  else
    sendPages();
  return 0;
}

namespace {

// The radio buttons act as one group: the chosen one on, the others off; switching any
// button off falls back to RAM, so exactly one target is always chosen.
void chooseTarget(int own, int ownTarget, int other1, int other2) {
  int on = 0;
  GetCtrlVal(pHandle, own, &on);
  if (on) {
    SetCtrlVal(pHandle, own, 1);
    target = ownTarget;
    SetCtrlVal(pHandle, other1, 0);
    SetCtrlVal(pHandle, other2, 0);
  } else {
    target = RAM;
    SetCtrlVal(pHandle, PANEL_RBTRam, 1);
  }
}

}  // namespace

void ForceRamTarget() {
  SetCtrlVal(pHandle, PANEL_RBTRam, 1);
  target = RAM;
  SetCtrlVal(pHandle, PANEL_RBTEeprom, 0);
  SetCtrlVal(pHandle, PANEL_RBTFile, 0);
}

ORVEX_CALLBACK(CC_RBTRam) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_VAL_CHANGED) return 0;
  chooseTarget(PANEL_RBTRam, RAM, PANEL_RBTEeprom, PANEL_RBTFile);
  return 0;
}

ORVEX_CALLBACK(CC_RBTEeprom) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_VAL_CHANGED) return 0;
  chooseTarget(PANEL_RBTEeprom, EEPROM, PANEL_RBTRam, PANEL_RBTFile);
  return 0;
}

ORVEX_CALLBACK(CC_RBTFile) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_VAL_CHANGED) return 0;
  chooseTarget(PANEL_RBTFile, DATFILE, PANEL_RBTEeprom, PANEL_RBTRam);
  return 0;
}
