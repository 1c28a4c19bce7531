/*
 * Builds the table through which the rest of the program looks up a control: each row pairs a
 * ControlId with its panel resource, the control's object name as text and its kind. The C macro
 * makes the enum constant and the name string from the same tokens, so a row's id and its name
 * cannot drift apart. The table is a file-local constant array. Callers receive a pointer to it
 * and its row count, and must not read past that count.
 */
#include "state/controls.h"

namespace {

// C(PANEL, BTNRun, CTRL_COMMAND) expands to {PANEL_BTNRun, PANEL, "BTNRun", CTRL_COMMAND}. The
// name must match an enumerator suffix in controls.h or the row will not compile. The brace order
// must follow CtrlDef's member order.
#define C(panel, name, kind) {panel##_##name, panel, #name, kind}

// Rows are grouped by panel in the enum's order. A row's position is not its id: the Para1 ids
// start at 100, Para2 at 200 and Calib at 300.
const CtrlDef kControls[] = {
    C(PANEL, TXTStatus, CTRL_TEXT_MSG),
    C(PANEL, DropDCom, CTRL_RING),
    C(PANEL, RBTRam, CTRL_RADIO),
    C(PANEL, RBTEeprom, CTRL_RADIO),
    C(PANEL, RBTFile, CTRL_RADIO),
    C(PANEL, BTNGet, CTRL_COMMAND),
    C(PANEL, BTNSend, CTRL_COMMAND),
    C(PANEL, BTNRun, CTRL_COMMAND),
    C(PANEL, BTNVideo, CTRL_COMMAND),
    C(PANEL, BTNStop, CTRL_COMMAND),
    C(PANEL, NUMSetpoint, CTRL_NUMERIC),
    C(PANEL, NEDITEdgeLeft, CTRL_NUMERIC),
    C(PANEL, NEDITEdgeRight, CTRL_NUMERIC),
    C(PANEL, NUMTolerance, CTRL_NUMERIC),
    C(PANEL, NUMMvalue, CTRL_NUMERIC),
    C(PANEL, NUMMvalue2, CTRL_NUMERIC),
    C(PANEL, NUMMicron, CTRL_NUMERIC),
    C(PANEL, NUMLedge, CTRL_NUMERIC),
    C(PANEL, NUMRedge, CTRL_NUMERIC),
    C(PANEL, NUMAnaMax, CTRL_NUMERIC),
    C(PANEL, NUMAnaMin, CTRL_NUMERIC),
    C(PANEL, CTRLAnaOutput, CTRL_GROUP),
    C(PANEL, GRAPHBar, CTRL_GRAPH),
    C(PANEL, GRAPHVideo, CTRL_GRAPH),
    C(PANEL, STRIPRaw, CTRL_STRIPCHART),
    C(PANEL, BINSWStripZoom, CTRL_BINARY),
    C(PANEL, TOGGBTN_Para1, CTRL_TOGGLE),
    C(PANEL, TOGGBTN_Para2, CTRL_TOGGLE),
    C(PANEL, TOGGBTN_Calib, CTRL_TOGGLE),
    C(PANEL, DECOHeader, CTRL_DECORATION),
    C(PANEL, PICTLogo, CTRL_PICTURE),
    C(PANEL, ButtonTeach, CTRL_COMMAND),
    C(PARA1, RINGMode, CTRL_RING),
    C(PARA1, RINGAnalogMode, CTRL_RING),
    C(PARA1, NEDITTolerance, CTRL_NUMERIC),
    C(PARA1, BINSWSetting5, CTRL_BINARY),
    C(PARA1, NUMSetting11, CTRL_NUMERIC),
    C(PARA1, RINGSetting12, CTRL_RING),
    C(PARA1, BINSWSetting14, CTRL_BINARY),
    C(PARA1, RINGSetting16, CTRL_RING),
    C(PARA2, NUMLaserPower, CTRL_NUMERIC),
    C(PARA2, SLIDEVideoThreshold, CTRL_SLIDE),
    C(PARA2, BINSWGain, CTRL_BINARY),
    C(PARA2, BINSWThresholdSource, CTRL_BINARY),
    C(PARA2, CBTNAutoPower, CTRL_COMMAND),
    C(PARA2, CBTNAutoTrackThreshold, CTRL_COMMAND),
    C(PARA2, BTNExitAutoTrack, CTRL_COMMAND),
    C(PARA2, CBTNSaveThreshold, CTRL_COMMAND),
    C(PARA2, CBTNGetThreshold, CTRL_COMMAND),
    C(CALIB, CheckStep1, CTRL_CHECKBOX),
    C(CALIB, CheckStep2, CTRL_CHECKBOX),
    C(CALIB, NUMObject1Micron, CTRL_NUMERIC),
    C(CALIB, NUMObject2Micron, CTRL_NUMERIC),
    C(CALIB, NUMMvalueStep1, CTRL_NUMERIC),
    C(CALIB, NUMMvalueStep2, CTRL_NUMERIC),
    C(CALIB, ButtonAcceptObject1, CTRL_COMMAND),
    C(CALIB, ButtonAcceptObject2, CTRL_COMMAND),
    C(CALIB, ButtonDoFit, CTRL_COMMAND),
    C(CALIB, ButtonSaveCalValues, CTRL_COMMAND),
    C(CALIB, NUMFitSlope, CTRL_NUMERIC),
    C(CALIB, NUMFitOffset, CTRL_NUMERIC),
    C(CALIB, NUMSlope, CTRL_NUMERIC),
    C(CALIB, NUMOffset, CTRL_NUMERIC),
    C(CALIB, ButtonDiscardCalibration, CTRL_COMMAND),
    C(CALIB, ButtonReset, CTRL_COMMAND),
};

#undef C

}  // namespace

// Writes the row count into *count, so count must point to a valid int. The count comes from the
// array's size at compile time, so adding a row needs no other change.
const CtrlDef* ControlTable(int* count) {
  *count = static_cast<int>(sizeof(kControls) / sizeof(kControls[0]));
  // The array has static storage, so the pointer stays valid for the whole run and must not be
  // freed.
  return kControls;
}
