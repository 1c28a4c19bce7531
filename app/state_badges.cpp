#include "app/state_badges.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/publish_format.h"
#include "monitor/record_export.h"
#include "params/transfer.h"
#include "platform/serial.h"
#include "platform/ui.h"
#include "publish/sensor_identity.h"
#include "state/controls.h"
#include "state/globals.h"

namespace {

LineState g_line = LineState::NotOpen;

struct Badge {
  int control;
  std::string shown;
};
Badge g_badges[] = {{PANEL_BADGELine, ""},    {PANEL_BADGELoop, ""},  {PANEL_BADGERecord, ""},
                    {PANEL_BADGEPaused, ""},  {PANEL_BADGECalib, ""}, {PANEL_TXTPageSource, ""}};
std::string g_title;

std::string device() {
  const std::vector<std::string> devices = ComPortList();
  if (com >= 1 && com <= static_cast<int>(devices.size())) return devices[com - 1];
  return "COM" + std::to_string(com);
}

std::string sensorName() {
  const publish::SensorIdentity id = CurrentSensorIdentity();
  std::string name = id.firmware;
  while (!name.empty() && (name.back() == ' ' || name.back() == '\n' || name.back() == '\r'))
    name.pop_back();
  return name.empty() ? publish::DefaultSensorId(id) : name;
}

std::string lineText() {
  switch (g_line) {
    case LineState::NotOpen: return "Line: not connected - " + device() + " not open";
    case LineState::NoAnswer: return "Line: no sensor on " + device();
    case LineState::Connected: return "Line: " + device() + " - " + sensorName();
  }
  return "";
}

std::string loopText() {
  if (loop_depth <= 0 || stop_flag != 0) return "Idle";
  int video = 0;
  GetCtrlAttribute(pHandle, PANEL_GRAPHVideo, ATTR_VISIBLE, &video);
  return video ? "Video loop" : "Run loop";
}

std::string recordText() {
  long long rows = 0;
  double seconds = 0;
  if (!RecordingState(&rows, &seconds)) return "Not recording";
  const long long s = static_cast<long long>(seconds);
  char text[80];
  std::snprintf(text, sizeof text, "Recording: %lld rows, %lld:%02lld", rows, s / 60, s % 60);
  return text;
}

std::string pausedText() {
  int paused = 0;
  GetCtrlVal(pHandle, PANEL_TOGGBTN_StripPause, &paused);
  return paused ? "Chart paused" : "Chart live";
}

std::string pagesText() {
  const std::string from = PagesSource();
  if (from.empty()) return "Parameters: not read from a sensor";
  return (from.rfind("file ", 0) == 0 ? "Parameters: loaded from " : "Parameters: read from ") + from;
}

void show(Badge& b, const std::string& text) {
  if (text == b.shown) return;
  b.shown = text;
  SetCtrlVal(pHandle, b.control, text.c_str());
  SetCtrlAttribute(pHandle, b.control, ATTR_TOOLTIP, text.c_str());
}

}  // namespace

void SetLineState(LineState state) {
  g_line = state;
  RefreshStateBadges();
}

std::string WindowTitle() {
  std::string title = szSoftName[0] ? szSoftName : "ORVEX-Zevor";
  title += " - " + device() + " - ";
  title += g_line == LineState::Connected ? sensorName() : "no sensor";
  return title;
}

void RefreshStateBadges() {
  if (pHandle <= 0) return;
  show(g_badges[0], lineText());
  show(g_badges[1], loopText());
  show(g_badges[2], recordText());
  show(g_badges[3], pausedText());
  show(g_badges[4], calib_flag ? "Calibration mode ON" : "Calibration off");
  show(g_badges[5], pagesText());
  const std::string title = WindowTitle();
  if (title != g_title) {
    g_title = title;
    SetPanelTitle(pHandle, title.c_str());
  }
}

void StartStateBadges() {
  for (Badge& b : g_badges) b.shown.clear();
  g_title.clear();
  g_line = LineState::NotOpen;
  InstallPanelTimer(pHandle, 0.25, RefreshStateBadges);
  RefreshStateBadges();
}
