#include "app/status_line.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "link/exchange.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "state/controls.h"
#include "state/globals.h"

const char kNoSensorHint[] =
    "No answer from the sensor: check its cable and power, choose another port, "
    "or start with --simulate.";

namespace {

status::History g_history(kMessageHistoryLength);
status::Hold g_hold(kStatusHoldSeconds);
std::string g_tooltip;
// loop_runs when the line last said that a loop runs.
unsigned g_loopShown = 0;
// loop_runs when the line last showed an outcome given while a loop ran (0: none).
unsigned g_outcomeShownIn = 0;
// What the Stop button says (monitor/run_loop.cpp).
const char kStopped[] = "Stopped";

std::string timeOfDay() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                local.tm_sec, ms);
  return text;
}

int markOf(const status::Entry& e) {
  if (e.hint) return LIST_MARK_HINT;
  switch (e.level) {
    case status::Level::Error: return LIST_MARK_ERROR;
    case status::Level::Warning: return LIST_MARK_WARNING;
    case status::Level::Routine: return LIST_MARK_DIM;
    case status::Level::Info: break;
  }
  return LIST_MARK_PLAIN;
}

// The list box mirrors the history entry for entry.
void keep(status::Entry entry) {
  const std::string line = entry.time + "  " + entry.text;
  const int mark = markOf(entry);
  const long dropped = g_history.push(std::move(entry));
  if (dropped >= 0) DeleteListBoxItem(pHandle, PANEL_LISTMessages, static_cast<int>(dropped));
  InsertListBoxItem(pHandle, PANEL_LISTMessages, line.c_str(), mark, 0);
}

void setTooltip(const std::string& text) {
  g_tooltip = text;
  SetCtrlAttribute(pHandle, PANEL_TXTStatus, ATTR_TOOLTIP, text.c_str());
}

// A failure that means no sensor answers on the port chosen.
bool wantsNoSensorHint(const std::string& text) {
  std::string t = text;
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t.find("timeout") != std::string::npos || t.rfind("cannot open port", 0) == 0 ||
         t.rfind("invalid port", 0) == 0;
}

void hint(const char* text) {
  status::Entry e{timeOfDay(), text, status::Level::Info, true};
  keep(std::move(e));
  setTooltip(g_tooltip + "\n" + text);
}

// What a running loop puts on the status line in place of its routine texts.
std::string loopStateText() {
  int video = 0;
  GetCtrlAttribute(pHandle, PANEL_GRAPHVideo, ATTR_VISIBLE, &video);
  return video ? "Video loop running" : "Run loop running";
}

void sink(const char* text, bool isHint) {
  if (!text) return;
  if (isHint) {
    hint(text);
    return;
  }
  const status::Level level = status::Classify(text);
  const double now = Timer();
  keep({timeOfDay(), text, level, false});
  // A loop repeats its routine texts several times a cycle: they go to the history only. The
  // line says once that the loop runs and then keeps the last outcome on show.
  if (level == status::Level::Routine && loop_depth > 0) {
    if (g_loopShown == loop_runs) {
      ReportHeldCtrlText(pHandle, PANEL_TXTStatus, text);
      return;
    }
    g_loopShown = loop_runs;
    const std::string state = loopStateText();
    g_hold.offer(state, status::Level::Info, now);
    SetCtrlVal(pHandle, PANEL_TXTStatus, state.c_str());
    setTooltip(state);
    return;
  }
  // Stop replaces the loop's state; an outcome the loop gave (a store, an error) stays on show.
  if (loop_depth > 0 && g_outcomeShownIn == loop_runs && std::strcmp(text, kStopped) == 0) {
    ReportHeldCtrlText(pHandle, PANEL_TXTStatus, text);
    return;
  }
  if (!g_hold.offer(text, level, now)) {
    ReportHeldCtrlText(pHandle, PANEL_TXTStatus, text);
    return;
  }
  SetCtrlVal(pHandle, PANEL_TXTStatus, text);
  setTooltip(text);
  g_outcomeShownIn = loop_depth > 0 ? loop_runs : 0;
  if (level == status::Level::Error && wantsNoSensorHint(text)) hint(kNoSensorHint);
}

void showHistory(bool shown) {
  SetCtrlAttribute(pHandle, PANEL_PANEMessages, ATTR_VISIBLE, shown ? 1 : 0);
  SetCtrlVal(pHandle, PANEL_TOGGBTN_Messages, shown ? 1 : 0);
}

}  // namespace

void StartStatusLine() {
  g_history.clear();
  g_hold.reset();
  ClearListBox(pHandle, PANEL_LISTMessages);
  SetStatusSink(sink);
}

void StopStatusLine() {
  SetStatusSink(nullptr);
  g_history.clear();
  g_hold.reset();
}

const status::History& MessageHistory() { return g_history; }

ORVEX_CALLBACK(CC_TXTStatus) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_COMMIT) showHistory(true);
  return 0;
}

ORVEX_CALLBACK(CC_TOGGBTN_Messages) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  int on = 0;
  GetCtrlVal(pHandle, PANEL_TOGGBTN_Messages, &on);
  showHistory(on != 0);
  return 0;
}

ORVEX_CALLBACK(CC_BTNMessagesCopy) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_COMMIT) ClipboardPutText(g_history.text().c_str());
  return 0;
}

ORVEX_CALLBACK(CC_BTNMessagesClear) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  g_history.clear();
  ClearListBox(pHandle, PANEL_LISTMessages);
  return 0;
}
