// Panels of the layout file and the ids of every control the logic uses.
#pragma once
#include "platform/ui.h"

// Layout resources of the four panels.
enum PanelResource { CALIB = 1, PANEL = 2, PARA1 = 3, PARA2 = 4, TRAFFIC = 5 };

// The layout file, found next to the program.
constexpr const char* kLayoutFile = "ORVEXDizuzO300.uir";
constexpr const char* kIconFile = "orvex-zevor.png";  // beside the layout file

enum ControlId {
  // Main panel.
  PANEL_TXTStatus = 1,
  PANEL_DropDCom,
  PANEL_RBTRam,
  PANEL_RBTEeprom,
  PANEL_RBTFile,
  PANEL_BTNGet,
  PANEL_BTNSend,
  PANEL_BTNRun,
  PANEL_BTNVideo,
  PANEL_BTNStop,
  PANEL_NUMSetpoint,
  PANEL_NEDITEdgeLeft,
  PANEL_NEDITEdgeRight,
  PANEL_NUMTolerance,
  PANEL_NUMMvalue,
  PANEL_NUMMvalue2,
  PANEL_NUMMicron,
  PANEL_NUMLedge,
  PANEL_NUMRedge,
  PANEL_NUMAnaMax,
  PANEL_NUMAnaMin,
  PANEL_CTRLAnaOutput,
  PANEL_GRAPHBar,
  PANEL_GRAPHVideo,
  PANEL_STRIPRaw,
  PANEL_BINSWStripZoom,
  PANEL_TOGGBTN_Para1,
  PANEL_TOGGBTN_Para2,
  PANEL_TOGGBTN_Calib,
  PANEL_DECOHeader,
  PANEL_PICTLogo,
  PANEL_ButtonTeach,
  // Statistics of the measured value, recording and export.
  PANEL_NUMStatCount,
  PANEL_NUMStatMin,
  PANEL_NUMStatMax,
  PANEL_NUMStatInTol,
  PANEL_NUMStatMean,
  PANEL_NUMStatStdDev,
  PANEL_NUMStatCp,
  PANEL_NUMStatCpk,
  PANEL_BTNStatReset,
  PANEL_TOGGBTN_Record,
  PANEL_BTNExportStrip,
  PANEL_BTNSaveGraph,
  PANEL_BTNTraffic,
  PANEL_BTNCompare,
  PANEL_BTNMqtt,
  PANEL_TXTMqttStatus,
  // Strip chart view.
  PANEL_TOGGBTN_StripPause,
  PANEL_BTNStripReset,
  // Message history and the state at a glance.
  PANEL_TOGGBTN_Messages,
  PANEL_PANEMessages,
  PANEL_LISTMessages,
  PANEL_BTNMessagesCopy,
  PANEL_BTNMessagesClear,
  PANEL_BADGELine,
  PANEL_BADGELoop,
  PANEL_BADGERecord,
  PANEL_BADGEPaused,
  PANEL_BADGECalib,
  PANEL_TXTPageSource,
  PANEL_RINGStripHistory,
  PANEL_GRPValues,  // the measured values' frame: its title tells how old they are
  // Para1 page.
  PARA1_RINGMode = 100,
  PARA1_RINGAnalogMode,
  PARA1_NEDITTolerance,
  PARA1_BINSWSetting5,    // bound to parameter[5]
  PARA1_NUMSetting11,     // bound to parameter[11]
  PARA1_RINGSetting12,    // bound to parameter[12]
  PARA1_BINSWSetting14,   // bound to parameter[14]
  PARA1_RINGSetting16,    // bound to parameter[16]
  PARA1_LBLTol,           // the tolerance's label: marks a typed value not yet sent
  // Para2 page.
  PARA2_NUMLaserPower = 200,
  PARA2_SLIDEVideoThreshold,
  PARA2_BINSWGain,
  PARA2_BINSWThresholdSource,
  PARA2_CBTNAutoPower,
  PARA2_CBTNAutoTrackThreshold,
  PARA2_BTNExitAutoTrack,
  PARA2_CBTNSaveThreshold,
  PARA2_CBTNGetThreshold,
  // Calib page.
  CALIB_CheckStep1 = 300,
  CALIB_CheckStep2,
  CALIB_NUMObject1Micron,
  CALIB_NUMObject2Micron,
  CALIB_NUMMvalueStep1,
  CALIB_NUMMvalueStep2,
  CALIB_ButtonAcceptObject1,
  CALIB_ButtonAcceptObject2,
  CALIB_ButtonDoFit,
  CALIB_ButtonSaveCalValues,
  CALIB_NUMFitSlope,
  CALIB_NUMFitOffset,
  CALIB_NUMSlope,
  CALIB_NUMOffset,
  CALIB_ButtonDiscardCalibration,
  CALIB_ButtonReset,
  // Traffic view.
  TRAFFIC_TEXTTraffic = 400,
  TRAFFIC_TOGGBTN_TrafficPause,
  TRAFFIC_BTNTrafficCopy,
  TRAFFIC_BTNTrafficClose,
};

// Every control above with its panel, object name and kind.
const CtrlDef* ControlTable(int* count);
// Binds every control callback of a loaded panel set (the one callback table).
void InstallCallbacks();
