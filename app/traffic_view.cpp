#include "app/traffic_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "link/trace.h"
#include "platform/ui.h"
#include "state/controls.h"

namespace {

static_assert(kTrafficLines <= kTraceKept, "the log keeps the frames the view shows");

// A data block's line holds 128 bytes in hex; longer lines are cut.
constexpr int kLineChars = 512;
int g_panel = 0;

bool paused() {
  int on = 0;
  GetCtrlVal(g_panel, TRAFFIC_TOGGBTN_TrafficPause, &on);
  return on != 0;
}

bool showing() { return g_panel > 0 && PanelVisible(g_panel) && !paused(); }

std::string cut(std::string line) {
  if (line.size() > kLineChars - 1) line.resize(kLineChars - 1);
  return line;
}

void onLine(const char* line, void*) {
  // The box drops its oldest line itself once it holds kTrafficLines.
  if (showing()) InsertTextBoxLine(g_panel, TRAFFIC_TEXTTraffic, -1, cut(line).c_str());
}

// The view is filled from the frames the log keeps, and then follows the line while it is
// shown and not paused; otherwise no text is made for the frames that pass.
void follow(bool on) {
  if (on) AddTraceListener(onLine, nullptr);
  else RemoveTraceListener(onLine, nullptr);
}

void refill() {
  std::string text;
  const int kept = TraceKeptCount();
  for (int i = std::max(0, kept - kTrafficLines); i < kept; ++i) text += cut(TraceKeptLine(i));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  ResetTextBox(g_panel, TRAFFIC_TEXTTraffic, text.c_str());
}

}  // namespace

void StartTrafficView(int panel) {
  g_panel = panel;
  ClearTraceKept();
  follow(false);
}

void StopTrafficView() {
  follow(false);
  g_panel = 0;
}

int TrafficPanel() { return g_panel; }
int TrafficLinesKept() { return std::min(TraceKeptCount(), kTrafficLines); }

ORVEX_CALLBACK(CC_BTNTraffic) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT || g_panel <= 0) return 0;
  DisplayPanel(g_panel);
  if (!paused()) refill();
  follow(!paused());
  return 0;
}

ORVEX_CALLBACK(CC_TOGGBTN_TrafficPause) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  // Going on again shows what passed meanwhile.
  if (!paused()) refill();
  follow(showing());
  return 0;
}

ORVEX_CALLBACK(CC_BTNTrafficCopy) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  std::vector<char> text(static_cast<size_t>(kTrafficLines) * kLineChars + 1);
  GetCtrlVal(g_panel, TRAFFIC_TEXTTraffic, text.data(), static_cast<int>(text.size()));
  ClipboardPutText(text.data());
  return 0;
}

ORVEX_CALLBACK(CC_BTNTrafficClose) {
  (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_COMMIT) CC_TRAFFIC(panel, EVENT_CLOSE, nullptr, 0, 0);
  return 0;
}

int CC_TRAFFIC(int panel, int event, void* callbackData, int eventData1, int eventData2) {
  (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_CLOSE) {
    HidePanel(panel);
    follow(false);
  }
  return 0;
}
