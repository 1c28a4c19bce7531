#include "link/identification.h"

#include <cstring>

#include "app/controls.h"
#include "app/globals.h"
#include "link/exchange.h"
#include "link/identification_pure.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "platform/ui.h"

namespace {

constexpr int kFirmwareBytes = 72;

// The pixel window end as the CCD-type table gave it, before the analog board's factor of 8.
// A row that keeps pixE keeps this base, so identifying the same sensor again (choosing the
// port again) gives the same pixE instead of multiplying it by 8 once more. When someone
// else has set pixE since (the start values), that value is the base.
uint16_t s_basePixE = 1024;
uint16_t s_appliedPixE = 1024;

uint16_t currentBasePixE() { return pixE == s_appliedPixE ? s_basePixE : pixE; }

void applyCcdType(const ident::HardwareInfo& hw) {
  const ident::CcdTypeRow row = ident::LookUpCcdType(hw);
  if (const char* on = ident::GainOnText(row.gain)) {
    SetCtrlAttribute(pPara2, PARA2_BINSWGain, ATTR_ON_TEXT, on);
    SetCtrlAttribute(pPara2, PARA2_BINSWGain, ATTR_OFF_TEXT, ident::GainOffText(row.gain));
  }
  uint16_t base = currentBasePixE();
  if (row.hasPixB) pixB = row.pixB;
  if (row.hasPixE) base = row.pixE;
  YAXISMAX = row.yAxisMax;
  if (row.micron >= 0) {
    SetCtrlAttribute(pHandle, PANEL_NUMMicron, ATTR_VISIBLE, row.micron);
    SetCtrlAttribute(pPara1, PARA1_BINSWSetting14, ATTR_DIMMED, row.micron ? 0 : 1);
  }
  if (row.stripToMaxPixel)
    SetAxisScalingMode(pHandle, PANEL_STRIPRaw, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, ccdmaxpixel);

  if (ident::IsAnalogBoard(pcbtype)) {
    SetCtrlAttribute(pPara1, PARA1_RINGAnalogMode, ATTR_DIMMED, 0);
    SetCtrlAttribute(pHandle, PANEL_CTRLAnaOutput, ATTR_DIMMED, 0);
    SetCtrlAttribute(pHandle, PANEL_NUMAnaMax, ATTR_DIMMED, 0);
    SetCtrlAttribute(pHandle, PANEL_NUMAnaMin, ATTR_DIMMED, 0);
  }
  s_basePixE = base;
  pixE = ident::BoardPixE(base, pcbtype);
  s_appliedPixE = pixE;
}

}  // namespace

int GetHARDWAREInfo() {
  YAXISMAX = 1024;
  parameter[1] = 10;
  parameter[2] = 0;
  FillTxBuf(10, 0, pp);
  FlushOutQ(com);
  FlushInQ(com);
  rx_flag = 0;
  WriteTxBuf();
  if (WaitRxFull() == 0) return 0;

  // The fields are taken before the order code is looked at, as the sensor sent them.
  const ident::HardwareInfo hw = ident::ParseHardwareReply(szReadBuf);
  ccdtype = hw.ccdtype;
  ccdmaxpixel = hw.ccdmaxpixel;
  ccdresolution = hw.ccdresolution;
  pcbtype = hw.pcbtype;
  ccdvirtpixel = hw.ccdvirtpixel;
  ccdsubpixel = hw.ccdsubpixel;
  ccdpixE = hw.ccdpixE;
  softversion = hw.softversion;
  if (hw.order != 10) return 0;

  SetAxisScalingMode(pHandle, PANEL_GRAPHVideo, VAL_XAXIS, VAL_MANUAL, 1.0, ccdsubpixel);
  ccdvirtpixel = ident::FillXPositions(ccdvirtpixel, xArray);
  applyCcdType(hw);
  return 1;
}

int GetVERSIONInfo() {
  // The text is 72 raw bytes, not a frame: the frame handler must not take 36 of them.
  RemoveFrameHandler();
  FlushInQ(com);
  FlushOutQ(com);
  parameter[1] = 7;
  parameter[2] = 0;
  FillTxBuf(7, 0, pp);
  WriteTxBuf();
  ShowText("Waiting for firmware info ...");

  const int n = ReadRawReply(kFirmwareBytes, "Timeout - reading firmware info!");
  szVersion[0] = 0;
  if (nBytesR == kFirmwareBytes) {
    if (pcbtype == 0) {
      ident::FirmwareTextFromWords(szReadBuf, szVersion);
      SetStatus(szVersion);
    } else {
      char text[kTextLen + 1];
      ident::FirmwareTextFromBytes(szReadBuf, text);
      SetStatus(text);
    }
  }

  InstallFrameHandler();
  FlushInQ(com);
  FlushOutQ(com);
  rx_flag = 0;
  ShowStatus();
  return n;
}
