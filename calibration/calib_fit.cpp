#include "calibration/calib_fit.h"

#include "state/controls.h"
#include "state/globals.h"
#include "core/cal_encoding.h"
#include "calibration/calib_mode.h"
#include "core/line_fit.h"
#include "link/command_exchange.h"
#include "link/exchange.h"
#include "platform/ui.h"

double pixel[2] = {241.0, 662.0};
double umeter[2] = {7960.0, 21960.0};
double slopeval = 0.0;
double interval = 0.0;

namespace {

void dim(int control, int dimmed) { SetCtrlAttribute(pCalib, control, ATTR_DIMMED, dimmed); }

// Takes point k (1 or 2): the measured value current at this commit and the size entered.
void acceptPoint(int k) {
  const int sizeCtrl = k == 1 ? CALIB_NUMObject1Micron : CALIB_NUMObject2Micron;
  const int box = k == 1 ? CALIB_CheckStep1 : CALIB_CheckStep2;
  const int button = k == 1 ? CALIB_ButtonAcceptObject1 : CALIB_ButtonAcceptObject2;
  (k == 1 ? flagstep1 : flagstep2) = 1;
  unsigned short size = 0;
  GetCtrlVal(pCalib, sizeCtrl, &size);
  pixel[k - 1] = Mvalue;
  umeter[k - 1] = size;
  if (flagstep1 == 1 && flagstep2 == 1) dim(CALIB_ButtonDoFit, 0);
  dim(box, 1);
  dim(button, 1);
  SetCtrlVal(pCalib, box, 0);
}

// A refused fit or store: nothing goes to the sensor; the step boxes open again so that a
// point can be taken anew (the second one taken enables the fit again).
void refuse(const char* text) {
  ShowStatusText(text);
  // The sensor is still measuring for the calibration: a Teach now would teach the object.
  if (calib_flag)
    ShowStatusHint("Calibration mode is still on: take the points again, or press "
                   "Discard calibration (Alt+L) to leave it.");
  dim(CALIB_ButtonDoFit, 1);
  dim(CALIB_ButtonSaveCalValues, 1);
  dim(CALIB_CheckStep1, 0);
  dim(CALIB_CheckStep2, 0);
}

}  // namespace

ORVEX_CALLBACK(CC_ButtonAcceptObject1) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_COMMIT) acceptPoint(1);
  return 0;
}

ORVEX_CALLBACK(CC_ButtonAcceptObject2) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_COMMIT) acceptPoint(2);
  return 0;
}

ORVEX_CALLBACK(CC_ButtonDoFit) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  // Two objects that gave the same measured value define no line.
  if (LinFit(pixel, umeter, 2, nullptr, &slopeval, &interval, nullptr) == 0) {
    refuse("Fit refused: both objects gave the same measured value!");
    return 0;
  }
  SetCtrlVal(pCalib, CALIB_NUMFitSlope, slopeval);
  SetCtrlVal(pCalib, CALIB_NUMFitOffset, interval);
  dim(CALIB_ButtonSaveCalValues, 0);
  dim(CALIB_ButtonDoFit, 1);
  return 0;
}

ORVEX_CALLBACK(CC_ButtonSaveCalValues) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  uint32_t slopeValue = 0, offsetValue = 0;
  switch (EncodeCalibration(slopeval, interval, ccdtype, &slopeValue, &offsetValue)) {
    case CAL_SLOPE_OUT_OF_RANGE:
      refuse("Store refused: slope outside 0..65534 - check objects and their sizes!");
      return 0;
    case CAL_OFFSET_OUT_OF_RANGE:
      refuse("Store refused: offset outside 0..60000 - check objects and their sizes!");
      return 0;
    case CAL_ENCODE_OK:
      break;
  }
  // The tool keeps the new line even before the sensor confirms it.
  SetSlope(slopeValue);
  SetOffset(offsetValue);
  // Word 0 = 0, then the low halves of slope and offset; the payload is filled only once a
  // loop's request still on the line has been answered, so its reply cannot overwrite it.
  const uint16_t words[3] = {0, static_cast<uint16_t>(slopeValue),
                             static_cast<uint16_t>(offsetValue)};
  if (SendCommandOrder(12, 2, words, 3) == 1) {
    // The reply holds the line the sensor now uses, one word earlier than the request.
    ShowStatusText("New Calibration values in activated in RAM!");
    TakeCalibrationInUse();
    RestoreSavedMode();
    // The panel keeps showing the calibration mode until the discard shows the saved one.
    SetCtrlVal(pPara1, PARA1_RINGMode, 2);
    EndCalibrationSteps(1);
  }
  dim(CALIB_ButtonSaveCalValues, 1);
  ProcessSystemEvents();
  return 0;
}
