#include "calibration/calib_mode.h"

#include <initializer_list>

#include "state/controls.h"
#include "state/globals.h"
#include "link/command_exchange.h"
#include "link/exchange.h"
#include "monitor/run_loop.h"
#include "core/scaling.h"
#include "platform/ui.h"

namespace {

constexpr int kModeDistance = 2;  // measuring mode "distance of the two edges"

// oldMode holds a mode only once the sensor has confirmed a start; before that (no reply to
// the start, or a discard without any calibration) restoring it would overwrite the user's
// measuring mode with a stale value.
bool g_modeSaved = false;

void dim(int control, int dimmed) { SetCtrlAttribute(pCalib, control, ATTR_DIMMED, dimmed); }

// The step-box table: a box that is set selects its point and clears the other box.
void applyStepBoxes(int own, int other, int ownAccept) {
  int ownValue = 0;
  GetCtrlVal(pCalib, own, &ownValue);
  dim(CALIB_ButtonAcceptObject1, 1);
  dim(CALIB_ButtonAcceptObject2, 1);
  if (ownValue != 0) {
    SetCtrlVal(pCalib, other, 0);
    dim(ownAccept, 0);
  }
}

void stepBoxChanged(int own, int other, int ownAccept) {
  applyStepBoxes(own, other, ownAccept);
  // Only the first box change of a calibration enters the sensor's calibration mode.
  if (calib_flag != 0) return;
  calib_flag = 1;
  ActivateCalibration();
}

void showPara1Page() {
  SetCtrlVal(pHandle, PANEL_TOGGBTN_Para1, 1);
  SetCtrlVal(pHandle, PANEL_TOGGBTN_Para2, 0);
  SetCtrlVal(pHandle, PANEL_TOGGBTN_Calib, 0);
  HidePanel(pPara2);
  HidePanel(pCalib);
  DisplayPanel(pPara1);
}

}  // namespace

void TakeCalibrationInUse() {
  SetSlope(pp[0]);
  SetOffset(pp[1]);
  const int multi = scaling::SlopeMulti(ccdtype);
  SetCtrlVal(pCalib, CALIB_NUMSlope, scaling::ShownSlope(GetSlope(), multi));
  SetCtrlVal(pCalib, CALIB_NUMOffset, scaling::ShownOffset(GetOffset()));
}

void RestoreSavedMode() {
  if (g_modeSaved) parameter[6] = static_cast<uint16_t>(oldMode);
}

void ActivateCalibration() {
  g_modeSaved = false;
  if (SendCommandOrder(12, 1) == 0) return;  // counts as started; only a discard ends it
  // The sensor answers with the line it uses now.
  ShowStatusText("Calibration activated!");
  TakeCalibrationInUse();
  // The calibration measures the distance of the edges; parameter[6] itself follows when
  // the panels are next read.
  oldMode = static_cast<int16_t>(parameter[6]);
  g_modeSaved = true;
  SetCtrlVal(pPara1, PARA1_RINGMode, kModeDistance);
  ProcessSystemEvents();
  dim(CALIB_CheckStep1, 0);
  dim(CALIB_CheckStep2, 0);
  // The measured value must stay live while the points are taken; a running loop does that.
  if (stop_flag == 1) PushRUN();
}

ORVEX_CALLBACK(CC_CheckStep1) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_VAL_CHANGED) return 0;
  stepBoxChanged(CALIB_CheckStep1, CALIB_CheckStep2, CALIB_ButtonAcceptObject1);
  return 0;
}

ORVEX_CALLBACK(CC_CheckStep2) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_VAL_CHANGED) return 0;
  stepBoxChanged(CALIB_CheckStep2, CALIB_CheckStep1, CALIB_ButtonAcceptObject2);
  return 0;
}

void EndCalibrationSteps(int stepBoxesDimmed) {
  for (int c : {CALIB_ButtonAcceptObject1, CALIB_ButtonAcceptObject2, CALIB_ButtonDoFit,
                CALIB_ButtonSaveCalValues})
    dim(c, 1);
  dim(CALIB_CheckStep1, stepBoxesDimmed);
  dim(CALIB_CheckStep2, stepBoxesDimmed);
  SetCtrlVal(pCalib, CALIB_CheckStep1, 0);
  SetCtrlVal(pCalib, CALIB_CheckStep2, 0);
  flagstep1 = 0;
  flagstep2 = 0;
}

ORVEX_CALLBACK(CC_DiscardCalibration) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  RequestStop();  // the loop of the calibration ends after its current pass
  if (SendCommandOrder(12, 0) == 1) {
    ShowStatusText("Calibration stopped successfully!");
    TakeCalibrationInUse();
    RestoreSavedMode();
    SetCtrlVal(pPara1, PARA1_RINGMode, static_cast<int>(parameter[6]));
    ProcessSystemEvents();
  }
  // Without a reply the calibration ends in the tool all the same.
  EndCalibrationSteps(0);
  calib_flag = 0;
  g_modeSaved = false;
  showPara1Page();
  return 0;
}

ORVEX_CALLBACK(CC_ButtonReset) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  if (SendCommandOrder(11, 0) == 1) SetStatus("Reset of analog-output Max/Min OK!");
  ShowStatus();
  return 0;
}
