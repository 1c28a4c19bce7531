#include "link/identification.h"

#include <cstdio>
#include <cstring>

#include "state/controls.h"
#include "state/globals.h"
#include "link/exchange.h"
#include "core/identification_tables.h"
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
  // pp goes out as it stands: the sensor does not look at this payload.
  const LinkResult result = Exchange(Request{frame::Order::Hardware});
  if (result != LinkResult::Ok) {
    if (const char* text = FailureText(result, "Timeout-RS-232...")) SetStatus(text);
    return 0;
  }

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
  // The text is 72 plain bytes, not a frame.
  Request request{frame::Order::Firmware};
  request.rawBytes = kFirmwareBytes;
  request.waitingText = "Waiting for firmware info ...";
  const LinkResult result = Exchange(request);
  szVersion[0] = 0;
  if (result == LinkResult::Ok) {
    if (pcbtype == 0) {
      ident::FirmwareTextFromWords(szReadBuf, szVersion);
      SetStatus(szVersion);
    } else {
      char text[kTextLen + 1];
      ident::FirmwareTextFromBytes(szReadBuf, text);
      SetStatus(text);
    }
  } else if (result == LinkResult::WrongLength) {
    // Bytes in front of the text would shift it: none of it is shown.
    char text[kTextLen + 1];
    std::snprintf(text, sizeof text, "Firmware info refused: %d bytes instead of 72!", nBytesR);
    SetStatus(text);
  } else if (result == LinkResult::Timeout) {
    SetStatus("Timeout - reading firmware info!");
  }
  rx_flag = 0;
  ShowStatus();
  // The bytes that were waiting when the wait ended.
  return result == LinkResult::Aborted ? 0 : nBytesR;
}
