/*
 * Keeps six status badges, the window title and the readings frame in step with the line state,
 * the running loop, recording, the chart's pause toggle, calibration mode and where the parameter
 * pages came from. StartStateBadges clears the cached texts and tones, reads the frame's title
 * from the layout and installs a quarter-second timer that calls RefreshStateBadges; SetLineState
 * stores a new line state and refreshes at once. Each badge remembers what it last showed, so a
 * refresh only writes to controls whose text or tone changed. Nothing is drawn while pHandle is
 * not a loaded panel.
 */
#include "app/state_badges.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/publish_format.h"
#include "monitor/bar_graph.h"
#include "monitor/record_export.h"
#include "params/transfer.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "publish/sensor_identity.h"
#include "state/controls.h"
#include "state/globals.h"

namespace {

LineState g_line = LineState::NotOpen;

struct Badge {
  int control;
  std::string shown;
  BadgeTone tone;
};
// RefreshStateBadges addresses these by index, so the order is fixed: line, loop, recording, chart
// pause, calibration, parameter source.
Badge g_badges[] = {{PANEL_BADGELine, "", BadgeTone::Plain},   {PANEL_BADGELoop, "", BadgeTone::Plain},
                    {PANEL_BADGERecord, "", BadgeTone::Plain}, {PANEL_BADGEPaused, "", BadgeTone::Plain},
                    {PANEL_BADGECalib, "", BadgeTone::Plain},  {PANEL_TXTPageSource, "", BadgeTone::Plain}};
std::string g_title;

// Text and background per tone: dark text on amber, white on green.
constexpr int kAmber = 0xFFBF00;
constexpr int kGreen = 0x2E7D32;
constexpr int kBlack = 0x000000;
constexpr int kWhite = 0xFFFFFF;
constexpr int kNoColour = -1;  // the badge's own colours again

// The readings of the newest reply and how they are shown: greyed, with their age in the
// frame's title, once no loop takes replies any more.
const int kReadings[] = {PANEL_NUMMvalue, PANEL_NUMMvalue2, PANEL_NUMMicron, PANEL_NUMLedge,
                         PANEL_NUMRedge,  PANEL_NUMTolerance, PANEL_NUMAnaMax, PANEL_NUMAnaMin};
std::string g_valuesTitle;  // the frame's title as the layout gives it
int g_ageShown = -1;        // seconds shown since the last reply; -1: the readings are live

// com is 1-based into the port list; outside it the name falls back to a number, so com 3 with two
// listed devices shows "COM3".
std::string device() {
  const std::vector<std::string> devices = ComPortList();
  if (com >= 1 && com <= static_cast<int>(devices.size())) return devices[com - 1];
  return "COM" + std::to_string(com);
}

// Trailing spaces, CR and LF of the firmware string are dropped; an empty result is replaced by
// the default id built from the whole identity.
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
    case LineState::Identifying: return "Line: " + device() + " - identifying the sensor ...";
    case LineState::Unidentified: return "Line: " + device() + " - sensor not identified";
    case LineState::Connected: return "Line: " + device() + " - " + sensorName();
    case LineState::Gone: return "Line: " + device() + " gone, waiting";
  }
  return "";
}

std::string loopText() {
  // No loop on the stack or a stop requested counts as idle; otherwise the visible video graph
  // tells the video loop from the run loop.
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
  // Whole seconds as minutes and seconds: 125.7 s becomes s = 125 and shows "2:05".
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
  // A source starting with "file " reads "loaded from file ..."; any other source, such as a
  // sensor, reads "read from ...".
  return (from.rfind("file ", 0) == 0 ? "Parameters: loaded from " : "Parameters: read from ") + from;
}

// Live while a loop takes replies over a line that is there; otherwise the readings are those
// of the newest reply, and say how old it is.
void showReadingsAge() {
  // A negative time means no reply has come yet; that counts as live, so nothing is dimmed before
  // the first reply.
  const double at = LastRawValuesAt();
  const bool live = at < 0 || (loop_depth > 0 && stop_flag == 0 && g_line != LineState::Gone);
  const int age = live ? -1 : static_cast<int>(Timer() - at);
  // Runs every timer tick but acts only when the whole-second age changes: a reply at 10.0 s read
  // at 13.4 s gives age 3, which is written once.
  if (age == g_ageShown) return;
  const bool wasLive = g_ageShown < 0;
  g_ageShown = age;
  // Dimming is switched only when going between live and stale, not on each new age.
  if (live != wasLive)
    for (int control : kReadings) SetCtrlAttribute(pHandle, control, ATTR_DIMMED, live ? 0 : 1);
  const std::string ago = "last reply " + std::to_string(age) + " s ago";
  const std::string title = live ? g_valuesTitle : g_valuesTitle + " - " + ago;
  SetCtrlVal(pHandle, PANEL_GRPValues, title.c_str());
  // The chart's newest point is the newest reply, not the present moment.
  const std::string note = "no reply for " + std::to_string(age) + " s";
  SetStripChartNote(pHandle, PANEL_STRIPRaw, live ? "" : "Time before the newest reply",
                    live ? "" : note.c_str());
}

// The tone is checked before the text, so a tone change with unchanged text still recolours the
// badge.
void show(Badge& b, const std::string& text, BadgeTone tone = BadgeTone::Plain) {
  if (tone != b.tone) {
    b.tone = tone;
    SetBadgeTone(b.control, tone);
  }
  if (text == b.shown) return;
  b.shown = text;
  SetCtrlVal(pHandle, b.control, text.c_str());
  SetCtrlAttribute(pHandle, b.control, ATTR_TOOLTIP, text.c_str());
}

BadgeTone lineTone() {
  if (g_line == LineState::Connected) return BadgeTone::Good;
  // Not lost for good, but nothing comes over it.
  if (g_line == LineState::Gone) return BadgeTone::Waiting;
  return BadgeTone::Plain;
}

}  // namespace

// The plain tone passes -1 for both colours, which hands the badge its own colours back.
void SetBadgeTone(int control, BadgeTone tone) {
  if (pHandle <= 0) return;
  int back = kNoColour, text = kNoColour;
  switch (tone) {
    case BadgeTone::Plain: break;
    case BadgeTone::Good: back = kGreen; text = kWhite; break;
    case BadgeTone::Waiting: back = kAmber; text = kBlack; break;
  }
  SetCtrlAttribute(pHandle, control, ATTR_TEXT_BGCOLOR, back);
  SetCtrlAttribute(pHandle, control, ATTR_TEXT_COLOR, text);
}

void SetLineState(LineState state) {
  g_line = state;
  RefreshStateBadges();
}

// Line states without a case of their own, such as NotOpen and NoAnswer, end the title in "no
// sensor".
std::string WindowTitle() {
  std::string title = szSoftName[0] ? szSoftName : "ORVEX-Zevor";
  title += " - " + device() + " - ";
  switch (g_line) {
    case LineState::Connected: title += sensorName(); break;
    case LineState::Identifying: title += "identifying the sensor"; break;
    case LineState::Unidentified: title += "sensor not identified"; break;
    case LineState::Gone: title += "gone, waiting"; break;
    default: title += "no sensor";
  }
  return title;
}

void RefreshStateBadges() {
  if (pHandle <= 0) return;
  show(g_badges[0], lineText(), lineTone());
  showReadingsAge();
  const std::string loop = loopText();
  show(g_badges[1], loop, loop == "Idle" ? BadgeTone::Plain : BadgeTone::Good);
  show(g_badges[2], recordText());  // a recording's badge shows a red dot of its own
  const std::string paused = pausedText();
  show(g_badges[3], paused, paused == "Chart paused" ? BadgeTone::Waiting : BadgeTone::Plain);
  show(g_badges[4], calib_flag ? "Calibration mode ON" : "Calibration off",
       calib_flag ? BadgeTone::Waiting : BadgeTone::Plain);
  show(g_badges[5], pagesText());
  const std::string title = WindowTitle();
  // The panel title is set only when it differs from the one last set.
  if (title != g_title) {
    g_title = title;
    SetPanelTitle(pHandle, title.c_str());
  }
}

void StartStateBadges() {
  for (Badge& b : g_badges) {
    // Clearing the cache makes the first refresh write every badge, whatever the controls held
    // before.
    b.shown.clear();
    b.tone = BadgeTone::Plain;
    SetBadgeTone(b.control, BadgeTone::Plain);
  }
  g_title.clear();
  g_line = LineState::NotOpen;
  g_ageShown = -1;
  // Read before the first refresh, while the frame still holds its layout title and no age suffix
  // has been added.
  char title[128] = "";
  GetCtrlVal(pHandle, PANEL_GRPValues, title, sizeof title);
  g_valuesTitle = title;
  InstallPanelTimer(pHandle, 0.25, RefreshStateBadges);
  RefreshStateBadges();
}
