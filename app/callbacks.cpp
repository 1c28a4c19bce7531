// The one table that binds each control to its callback.
#include "app/controls.h"
#include "app/globals.h"
#include "app/page_switch.h"
#include "calibration/calib_fit.h"
#include "calibration/calib_mode.h"
#include "link/port_setup.h"
#include "monitor/edge_window.h"
#include "monitor/run_loop.h"
#include "monitor/video_view.h"
#include "params/transfer.h"
#include "tracking/auto_track.h"
#include "tracking/stored_threshold.h"

namespace {

struct Binding {
  int resource;
  int control;
  CtrlCallbackPtr callback;
};

const Binding kBindings[] = {
    {PANEL, PANEL_DropDCom, CC_DropDCom},
    {PANEL, PANEL_RBTRam, CC_RBTRam},
    {PANEL, PANEL_RBTEeprom, CC_RBTEeprom},
    {PANEL, PANEL_RBTFile, CC_RBTFile},
    {PANEL, PANEL_BTNGet, CC_BTNGet},
    {PANEL, PANEL_BTNSend, CC_BTNSend},
    {PANEL, PANEL_BTNRun, CC_BTNRun},
    {PANEL, PANEL_BTNVideo, CC_BTNVideo},
    {PANEL, PANEL_BTNStop, CC_BTNStop},
    {PANEL, PANEL_NEDITEdgeLeft, CC_NEDITEdgeLeft},
    {PANEL, PANEL_NEDITEdgeRight, CC_NEDITEdgeRight},
    {PANEL, PANEL_TOGGBTN_Para1, CC_TOGGBTN_Para1},
    {PANEL, PANEL_TOGGBTN_Para2, CC_TOGGBTN_Para2},
    {PANEL, PANEL_TOGGBTN_Calib, CC_TOGGBTN_Calib},
    {PANEL, PANEL_ButtonTeach, CC_ButtonTeach},
    {PARA1, PARA1_NEDITTolerance, CC_NEDITTolerance},
    {PARA2, PARA2_SLIDEVideoThreshold, CC_SLIDEVideoThreshold},
    {PARA2, PARA2_CBTNAutoPower, CC_CBTNAutoPower},
    {PARA2, PARA2_CBTNAutoTrackThreshold, CC_CBTNAutoTrackThreshold},
    {PARA2, PARA2_BTNExitAutoTrack, CC_BTNExitAutoTrack},
    {PARA2, PARA2_CBTNSaveThreshold, CC_CBTNSaveThreshold},
    {PARA2, PARA2_CBTNGetThreshold, CC_CBTNGetThreshold},
    {CALIB, CALIB_CheckStep1, CC_CheckStep1},
    {CALIB, CALIB_CheckStep2, CC_CheckStep2},
    {CALIB, CALIB_ButtonAcceptObject1, CC_ButtonAcceptObject1},
    {CALIB, CALIB_ButtonAcceptObject2, CC_ButtonAcceptObject2},
    {CALIB, CALIB_ButtonDoFit, CC_ButtonDoFit},
    {CALIB, CALIB_ButtonSaveCalValues, CC_ButtonSaveCalValues},
    {CALIB, CALIB_ButtonDiscardCalibration, CC_DiscardCalibration},
    {CALIB, CALIB_ButtonReset, CC_ButtonReset},
};

int handleOf(int resource) {
  switch (resource) {
    case PANEL: return pHandle;
    case PARA1: return pPara1;
    case PARA2: return pPara2;
    default: return pCalib;
  }
}

}  // namespace

void InstallCallbacks() {
  for (const Binding& b : kBindings)
    InstallCtrlCallback(handleOf(b.resource), b.control, b.callback, nullptr);
}
