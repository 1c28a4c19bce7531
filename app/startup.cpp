#include "app/startup.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/branding.h"
#include "state/controls.h"
#include "state/globals.h"
#include "link/exchange.h"
#include "app/line_setup.h"
#include "link/port_setup.h"
#include "monitor/live_stats.h"
#include "monitor/record_export.h"
#include "monitor/traffic_view.h"
#include "monitor/video_view.h"
#include "params/panel_binding.h"
#include "params/transfer.h"
#include "app/page_switch.h"
#include "platform/serial.h"
#include "platform/settings.h"
#include "platform/signals.h"
#include "platform/timing.h"
#include "platform/ui.h"

namespace {

// Pages sit in the main panel below the header and the command row.
constexpr int kPageLeft = 8;
constexpr int kPageTop = 105;

void fillPortSelector(const std::vector<std::string>& ports) {
  ClearListCtrl(pHandle, PANEL_DropDCom);
  for (size_t i = 0; i < ports.size(); ++i) {
    const std::string label = "COM" + std::to_string(i + 1) + "  " + ports[i];
    InsertListItem(pHandle, PANEL_DropDCom, -1, label.c_str(), static_cast<int>(i + 1));
  }
  SetCtrlVal(pHandle, PANEL_DropDCom, com);
}

// Keys for the commands an engineer repeats all day.
void installShortcuts() {
  const struct {
    int control;
    const char* keys;
  } shortcuts[] = {{PANEL_BTNRun, "F5"},           {PANEL_BTNVideo, "F6"},
                   {PANEL_BTNStop, "Esc"},         {PANEL_BTNGet, "Ctrl+G"},
                   {PANEL_BTNSend, "Ctrl+S"},      {PANEL_TOGGBTN_Para1, "Ctrl+1"},
                   {PANEL_TOGGBTN_Para2, "Ctrl+2"}, {PANEL_TOGGBTN_Calib, "Ctrl+3"}};
  for (const auto& s : shortcuts) SetCtrlShortcut(pHandle, s.control, s.keys);
}

}  // namespace

void InitVars() {
  parameter[3] = 500;
  parameter[14] = 0;
  parameter[4] = 512;
  parameter[13] = 0;
  parameter[5] = 1;
  parameter[6] = 1;
  parameter[7] = 1;
  parameter[8] = 1024;
  parameter[9] = 512;
  parameter[10] = 100;
  parameter[16] = 1;
  SetSlope(SLOPEMULTI);
  SetOffset(YOFFSET);
  com = 1;
  parameter[0] = 0x55;
  parameter[1] = 1;
  parameter[2] = 0;

  target = RAM;
  ForgetPageSources();
  rx_flag = 0;
  dynpow = 0;
  stop_flag = 1;
  calib_flag = 0;
  trk_flag = 0;
  act_flag = 0;

  pixB = 1;
  pixE = 1024;
  ccdmaxpixel = 1024;
  ccdsubpixel = 1024;
  ccdvirtpixel = 1024;
  pcbtype = 0;

  ShowStatusText("InitVars");
  std::strcpy(szSoftVersion, "Version 3.0");
  std::strcpy(szSoftName, "ORVEX-Zevor");
  ShowLogo(2);

  GetPanelValues();

  DeleteGraphPlot(pHandle, PANEL_GRAPHBar, kAllPlots, VAL_IMMEDIATE_DRAW);
  SetGraphCursor(pHandle, PANEL_GRAPHBar, 1, parameter[9], 1.0);
  SetGraphCursor(pHandle, PANEL_GRAPHBar, 2, parameter[7], 1.0);
  SetGraphCursor(pHandle, PANEL_GRAPHBar, 3, parameter[8], 1.0);
  PlotRectangle(pHandle, PANEL_GRAPHBar, parameter[9] - parameter[10], 0.0,
                parameter[9] + parameter[10], 0.25, 0x00FF00, 0x00FF00);

  for (int i = 0; i < kCurvePoints; ++i) {
    xArray[i] = 4.0 * i;
    // 1023 here, not ADCMAX: the start curve differs from the later slide updates.
    thdArray[i] = static_cast<uint16_t>(1023 * parameter[4] / 100);
    thdArray0[i] = 0;
    thdArrayEE[i] = thdArray[i];
  }
}

int StartTool(const StartOptions& options) {
  int count = 0;
  const CtrlDef* defs = ControlTable(&count);
  DefineControls(defs, count);

  GetProjectDir(proj_dir, sizeof proj_dir);
  const std::string layout =
      options.layoutFile.empty() ? std::string(proj_dir) + "/" + kLayoutFile : options.layoutFile;

  pHandle = LoadPanel(0, layout.c_str(), PANEL);
  if (pHandle < 0) return -1;
  pPara1 = LoadPanel(pHandle, layout.c_str(), PARA1);
  if (pPara1 < 0) return -1;
  pPara2 = LoadPanel(pHandle, layout.c_str(), PARA2);
  if (pPara2 < 0) return -1;
  pCalib = LoadPanel(pHandle, layout.c_str(), CALIB);
  if (pCalib < 0) return -1;
  const int traffic = LoadPanel(0, layout.c_str(), TRAFFIC);
  if (traffic < 0) return -1;
  StartTrafficView(traffic);
  InstallCallbacks();
  installShortcuts();
  StartLiveStats();
  SetCurveDrawer(PlotVIDEOCurve);
  InstallPanelCallback(pHandle, CC_PANEL, nullptr);
  InstallPanelCallback(traffic, CC_TRAFFIC, nullptr);
  CloseOnTerminationSignals(pHandle);

  SetComPortList(options.ports);
  ResetLink();
  InitVars();
  if (options.rememberedPort) {
    const std::string last = LoadSetting(kPortKey);
    for (size_t i = 0; i < options.ports.size(); ++i)
      if (!last.empty() && options.ports[i] == last) com = static_cast<int>(i + 1);
  }
  fillPortSelector(options.ports);
  InitRS232(com);

  for (int page : {pPara1, pPara2, pCalib}) {
    SetPanelAttribute(page, ATTR_LEFT, kPageLeft);
    SetPanelAttribute(page, ATTR_TOP, kPageTop);
  }
  RestorePanelGeometry(pHandle, LoadSetting(kGeometryKey));
  DisplayPanel(pHandle);
  ShowPage(std::atoi(LoadSetting(kPageKey, "1").c_str()));
  return 0;
}

int EndTool() {
  // However the tool ends (the window closed, a termination signal), the window comes back
  // where it was.
  StoreSetting(kGeometryKey, PanelGeometry(pHandle));
  StopRecording();
  const int traffic = TrafficPanel();
  StopTrafficView();
  DiscardPanel(traffic);
  StopLiveStats();
  CloseCom(com);
  DiscardPanel(pPara1);
  DiscardPanel(pPara2);
  DiscardPanel(pCalib);
  DiscardPanel(pHandle);
  pHandle = pPara1 = pPara2 = pCalib = 0;
  return 0;
}

int RunTool(const StartOptions& options) {
  if (StartTool(options) < 0) return -1;
  RunUserInterface();
  return EndTool();
}

int CC_PANEL(int /*panel*/, int event, void* /*callbackData*/, int /*eventData1*/,
             int /*eventData2*/) {
  if (event != EVENT_CLOSE) return 0;
  RequestStop();
  // Every wait still on the stack returns at once, so the tool ends whatever it was doing.
  AbortLink();
  Delay(0.2);
  CloseCom(com);
  QuitUserInterface(0);
  return 0;
}
