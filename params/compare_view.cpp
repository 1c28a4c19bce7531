/*
 * Builds the compare window in code as one panel holding a heading, a text box and a Close button,
 * and keeps their handles in file-scope globals that the accessors return and ShowCompareOutcome
 * writes through. CreateCompareWindow must run before any outcome can appear; until then, and
 * after DiscardCompareWindow, g_panel is zero and ShowCompareOutcome does nothing.
 */
#include "params/compare_view.h"

#include "platform/ui.h"

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 300;
constexpr int kMargin = 6;
constexpr int kHeadingHeight = 22;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 28;

// Zero means no window; each control handle stays -1 until it is made.
int g_panel = 0;
int g_heading = -1;
int g_list = -1;
int g_close = -1;

// Closing the window only hides it: the next compare shows it again.
int onPanelEvent(int panel, int event, void*, int, int) {
  if (event == EVENT_CLOSE) HidePanel(panel);
  return 0;
}

int onClose(int panel, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT) HidePanel(panel);
  return 0;
}

}  // namespace

bool CreateCompareWindow() {
  g_panel = NewPanel(0, "Compare pages", 120, 120, kHeight, kWidth);
  if (g_panel < 0) return false;
  g_heading = NewCtrl(g_panel, CTRL_TEXT_MSG, "", kMargin, kMargin);
  g_list = NewCtrl(g_panel, CTRL_TEXT_BOX, "", kMargin * 2 + kHeadingHeight, kMargin);
  // The button sits in the bottom-right corner: top 300 - 6 - 28 = 266, left 560 - 6 - 90 = 464.
  g_close = NewCtrl(g_panel, CTRL_COMMAND, "&Close", kHeight - kMargin - kButtonHeight,
                    kWidth - kMargin - kButtonWidth);
  if (g_heading < 0 || g_list < 0 || g_close < 0) return false;
  SetCtrlAttribute(g_panel, g_close, ATTR_CTRL_WIDTH, kButtonWidth);
  SetCtrlAttribute(g_panel, g_close, ATTR_CTRL_HEIGHT, kButtonHeight);
  InstallCtrlCallback(g_panel, g_close, onClose, nullptr);
  SetCtrlShortcut(g_panel, g_close, "Esc");
  SetCtrlAttribute(g_panel, g_heading, ATTR_CTRL_WIDTH, kWidth - 2 * kMargin);
  SetCtrlAttribute(g_panel, g_heading, ATTR_CTRL_HEIGHT, kHeadingHeight);
  SetCtrlAttribute(g_panel, g_list, ATTR_CTRL_WIDTH, kWidth - 2 * kMargin);
  // The list starts at 6 + 6 + 22 = 34 and is 300 - 24 - 22 - 28 = 226 high, ending at 260, which
  // leaves one margin above the button at 266.
  SetCtrlAttribute(g_panel, g_list, ATTR_CTRL_HEIGHT,
                   kHeight - 4 * kMargin - kHeadingHeight - kButtonHeight);
  InstallPanelCallback(g_panel, onPanelEvent, nullptr);
  return true;
}

void DiscardCompareWindow() {
  // Only a positive handle is discarded, so a failed NewPanel (negative) or a second call (zero)
  // does not reach DiscardPanel.
  if (g_panel > 0) DiscardPanel(g_panel);
  g_panel = 0;
  g_heading = g_list = g_close = -1;
}

int ComparePanel() { return g_panel; }
int CompareHeadingCtrl() { return g_heading; }
int CompareListCtrl() { return g_list; }
int CompareCloseCtrl() { return g_close; }

void ShowCompareOutcome(const std::string& heading, const std::string& list, bool show) {
  if (g_panel <= 0) return;
  SetCtrlVal(g_panel, g_heading, heading.c_str());
  ResetTextBox(g_panel, g_list, list.c_str());
  if (show) DisplayPanel(g_panel);
}
