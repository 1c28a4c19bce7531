#include "app/startup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/branding.h"
#include "state/controls.h"
#include "state/globals.h"
#include "link/exchange.h"
#include "app/line_setup.h"
#include "link/port_setup.h"
#include "monitor/live_stats.h"
#include "app/broker_publish.h"
#include "monitor/strip_chart.h"
#include "monitor/record_export.h"
#include "monitor/run_views.h"
#include "app/traffic_view.h"
#include "monitor/bar_graph.h"
#include "monitor/video_view.h"
#include "params/compare_view.h"
#include "params/panel_binding.h"
#include "params/start_up.h"
#include "params/transfer.h"
#include "app/page_switch.h"
#include "app/port_memory.h"
#include "app/port_watch.h"
#include "app/state_badges.h"
#include "app/status_line.h"
#include "platform/serial.h"
#include "platform/settings.h"
#include "platform/signals.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "tracking/stored_threshold.h"

namespace {

// Keys for the commands an engineer repeats all day.
void installShortcuts() {
  const struct {
    int control;
    const char* keys;
  } shortcuts[] = {{PANEL_BTNRun, "F5"},           {PANEL_BTNVideo, "F6"},
                   {PANEL_BTNStop, "Esc"},         {PANEL_BTNGet, "Ctrl+G"},
                   {PANEL_BTNSend, "Ctrl+S"},      {PANEL_TOGGBTN_Para1, "Ctrl+1"},
                   {PANEL_TOGGBTN_Para2, "Ctrl+2"}, {PANEL_TOGGBTN_Calib, "Ctrl+3"},
                   {PANEL_BTNCompare, "Ctrl+D"}};
  for (const auto& s : shortcuts) SetCtrlShortcut(pHandle, s.control, s.keys);
  // Esc closes a window of its own, as its Close button does.
  SetCtrlShortcut(TrafficPanel(), TRAFFIC_BTNTrafficClose, "Esc");
}

// Tells the user why the window cannot come up: on standard error, and in a message box
// when a screen exists.
void reportStartFailure(const std::string& text) {
  std::fprintf(stderr, "orvex-zevor: %s\n", text.c_str());
  MessagePopup("ORVEX-Zevor cannot start", text.c_str());
}

}  // namespace

std::vector<std::string> LayoutFolders(const std::string& programDir) {
  const std::filesystem::path dir(programDir);
  return {dir.lexically_normal().string(),
          (dir / ".." / "share" / "orvex-zevor").lexically_normal().string()};
}

std::string FindLayoutFile(const std::vector<std::string>& folders) {
  for (const std::string& f : folders) {
    const std::filesystem::path candidate = std::filesystem::path(f) / kLayoutFile;
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
  }
  return {};
}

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

  std::string layout = options.layoutFile;
  if (layout.empty()) {
    char programDir[kPathLen + 1] = "";
    GetProjectDir(programDir, sizeof programDir);
    const std::vector<std::string> folders = LayoutFolders(programDir);
    layout = FindLayoutFile(folders);
    if (layout.empty()) {
      std::string text = std::string("The layout file ") + kLayoutFile + " is missing. Looked in:";
      for (const std::string& f : folders) text += "\n  " + f;
      reportStartFailure(text);
      return -1;
    }
  }
  // The logos sit beside the layout file.
  const std::string folder = std::filesystem::path(layout).parent_path().string();
  std::snprintf(proj_dir, sizeof proj_dir, "%s", folder.c_str());

  const auto load = [&layout](int parent, int resource) {
    const int handle = LoadPanel(parent, layout.c_str(), resource);
    if (handle < 0) {
      std::string text = LoadPanelError();
      if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
      reportStartFailure(text + ".");
    }
    return handle;
  };
  if ((pHandle = load(0, PANEL)) < 0) return -1;
  if ((pPara1 = load(pHandle, PARA1)) < 0) return -1;
  if ((pPara2 = load(pHandle, PARA2)) < 0) return -1;
  if ((pCalib = load(pHandle, CALIB)) < 0) return -1;
  const int traffic = load(0, TRAFFIC);
  if (traffic < 0) return -1;
  StartTrafficView(traffic);
  if (!CreateCompareWindow()) {
    reportStartFailure("The compare window cannot be made.");
    return -1;
  }
  SetProgramIcon((std::string(proj_dir) + "/" + kIconFile).c_str());  // a missing icon is no failure
  InstallCallbacks();
  installShortcuts();
  StartStatusLine();
  DescribeBoundControls();
  StartLiveStats();
  SetUpStripChart();
  SetUpVideoGraph();
  SetUpBarGraph();
  StartRunViews();
  // No fit has been made yet: its slope and offset are "—", not a line through 0.
  SetCtrlVal(pCalib, CALIB_NUMFitSlope, std::nan(""));
  SetCtrlVal(pCalib, CALIB_NUMFitOffset, std::nan(""));
  SetCurveDrawer(PlotVIDEOCurve);
  SetStoredThresholdRead(GetEEThreshold);
  InstallPanelCallback(pHandle, CC_PANEL, nullptr);
  InstallPanelCallback(traffic, CC_TRAFFIC, nullptr);
  CloseOnTerminationSignals(pHandle);

  // A device given on the command line and also found on the machine is listed once.
  std::vector<std::string> ports;
  for (const std::string& p : options.ports)
    if (std::find(ports.begin(), ports.end(), p) == ports.end()) ports.push_back(p);
  SetComPortList(ports);
  ResetLink();
  InitVars();
  if (options.rememberedPort)
    if (const int last = RememberedPort(ports)) com = last;
  ShowStartPorts();
  StartStateBadges();

  // The window comes up first and says what it is doing: with no sensor answering, the
  // start-up conversation takes 1.7 s and more.
  RestorePanelGeometry(pHandle, LoadSetting(kGeometryKey));
  DisplayPanel(pHandle);
  ShowPage(std::atoi(LoadSetting(kPageKey, "1").c_str()));
  ShowText(("Connecting to " + PortName(com) + " ...").c_str());
  {
    // Presses made while the port opens and the sensor answers run after the conversation.
    LinkSequence busy;
    // The window's first paint (fonts, graphs: long on a loaded machine) is done before the
    // first request goes out, not while its reply is awaited.
    ProcessPendingEvents();
    InitRS232(com);
  }
  StartBrokerPublishing();  // once the sensor is identified: its id and `info`
  // The start-up conversation ran on the ports given; from now on the selector follows the
  // machine's ports.
  StartPortWatch();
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
  DiscardCompareWindow();
  StopLiveStats();
  StopBrokerPublishing();
  StopStatusLine();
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
