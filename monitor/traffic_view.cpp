/*
 * Keeps the last kTrafficLines traffic lines in a ring of fixed buffers, fed by a trace listener
 * that StartTrafficView registers. Each new line is also added to the panel's text box, but only
 * while the panel is visible and not paused. Showing the panel or ending the pause rebuilds the
 * box from the ring, so lines that passed meanwhile appear.
 */
#include "monitor/traffic_view.h"

#include <cstring>
#include <string>
#include <vector>

#include "link/trace.h"
#include "platform/ui.h"
#include "state/controls.h"

namespace {

// A data block's line holds 128 bytes in hex; longer lines are cut.
constexpr int kLineChars = 512;
char g_lines[kTrafficLines][kLineChars];
int g_next = 0;   // where the next line goes
// Lines stored so far, up to kTrafficLines; together with g_next it locates the oldest line.
int g_kept = 0;
int g_panel = 0;

bool paused() {
  int on = 0;
  GetCtrlVal(g_panel, TRAFFIC_TOGGBTN_TrafficPause, &on);
  return on != 0;
}

bool showing() { return g_panel > 0 && PanelVisible(g_panel) && !paused(); }

void onLine(const char* line, void*) {
  // strncpy leaves a 511-character line unterminated; the next line terminates it, so a cut line
  // is still a string.
  std::strncpy(g_lines[g_next], line, kLineChars - 1);
  g_lines[g_next][kLineChars - 1] = 0;
  g_next = (g_next + 1) % kTrafficLines;
  if (g_kept < kTrafficLines) ++g_kept;
  // The box drops its oldest line itself once it holds kTrafficLines.
  if (showing()) InsertTextBoxLine(g_panel, TRAFFIC_TEXTTraffic, -1, line);
}

void refill() {
  std::string text;
  for (int i = 0; i < g_kept; ++i)
    text += g_lines[(g_next - g_kept + i + kTrafficLines) % kTrafficLines];
  if (!text.empty() && text.back() == '\n') text.pop_back();
  ResetTextBox(g_panel, TRAFFIC_TEXTTraffic, text.c_str());
}

}  // namespace

void StartTrafficView(int panel) {
  g_panel = panel;
  g_next = g_kept = 0;
  AddTraceListener(onLine, nullptr);
}

void StopTrafficView() {
  RemoveTraceListener(onLine, nullptr);
  g_panel = 0;
}

int TrafficPanel() { return g_panel; }
int TrafficLinesKept() { return g_kept; }

ORVEX_CALLBACK(CC_BTNTraffic) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT || g_panel <= 0) return 0;
  DisplayPanel(g_panel);
  if (!paused()) refill();
  return 0;
}

ORVEX_CALLBACK(CC_TOGGBTN_TrafficPause) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  // Going on again shows what passed meanwhile.
  if (event == EVENT_COMMIT && !paused()) refill();
  return 0;
}

ORVEX_CALLBACK(CC_BTNTrafficCopy) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  // Room for every kept line at full length plus the terminator.
  std::vector<char> text(static_cast<size_t>(kTrafficLines) * kLineChars + 1);
  GetCtrlVal(g_panel, TRAFFIC_TEXTTraffic, text.data(), static_cast<int>(text.size()));
  ClipboardPutText(text.data());
  return 0;
}

// Closing only hides the panel: the listener stays, so lines keep being stored.
int CC_TRAFFIC(int panel, int event, void* callbackData, int eventData1, int eventData2) {
  (void)callbackData, (void)eventData1, (void)eventData2;
  if (event == EVENT_CLOSE) HidePanel(panel);
  return 0;
}
