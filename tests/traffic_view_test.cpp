// The traffic view against the virtual sensor through its pseudo-terminal: the frames of the
// start-up and of the run loop as they pass, Pause, Copy, and the cap on the lines kept.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/live_stats.h"
#include "app/traffic_view.h"
#include "state/controls.h"
#include "state/globals.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

std::string ShownText() {
  std::vector<char> text(1 << 20);
  GetCtrlVal(TrafficPanel(), TRAFFIC_TEXTTraffic, text.data(), static_cast<int>(text.size()));
  return text.data();
}

std::vector<std::string> ShownLines() {
  std::vector<std::string> lines;
  std::istringstream in(ShownText());
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

int Count(const std::vector<std::string>& lines, const std::string& part) {
  int n = 0;
  for (const auto& l : lines) n += l.find(part) != std::string::npos;
  return n;
}

class TrafficView : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    ASSERT_EQ(startResult, 0);
    Click(pHandle, PANEL_BTNStatReset);
  }
  void runFor(int replies) { RunLoopUntilCounted(replies); }
  void pause(int on) { Change(TrafficPanel(), TRAFFIC_TOGGBTN_TrafficPause, on, EVENT_COMMIT); }
};

TEST_F(TrafficView, ShowsTheStartUpAndFollowsTheRunLoop) {
  Click(pHandle, PANEL_BTNTraffic);
  EXPECT_TRUE(PanelVisible(TrafficPanel()));
  const std::vector<std::string> startUp = ShownLines();
  ASSERT_FALSE(startUp.empty());
  EXPECT_NE(startUp.front().find("TX  LineCheck"), std::string::npos);
  EXPECT_EQ(Count(startUp, "RX  Firmware"), 1);

  runFor(10);
  const std::vector<std::string> after = ShownLines();
  // Every answered raw request is in the view with its reply, as the frames passed.
  EXPECT_GE(Count(after, "RX  RawValues"), static_cast<int>(LiveStats().count()));
  EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + startUp.size()), startUp);

  SimulatePanelClose(TrafficPanel());
  EXPECT_FALSE(PanelVisible(TrafficPanel()));
}

TEST_F(TrafficView, PauseHoldsTheViewAndGoingOnShowsWhatPassed) {
  Click(pHandle, PANEL_BTNTraffic);
  pause(1);
  const std::string held = ShownText();
  runFor(5);
  EXPECT_EQ(ShownText(), held);
  pause(0);
  EXPECT_GE(Count(ShownLines(), "RX  RawValues"), 5);

  Click(TrafficPanel(), TRAFFIC_BTNTrafficCopy);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), ShownText());
}

TEST_F(TrafficView, KeepsOnlyTheNewestLines) {
  Click(pHandle, PANEL_BTNTraffic);
  runFor(kTrafficLines / 2 + 20);  // two lines a reply
  EXPECT_EQ(TrafficLinesKept(), kTrafficLines);
  const std::vector<std::string> lines = ShownLines();
  EXPECT_EQ(static_cast<int>(lines.size()), kTrafficLines);
  EXPECT_EQ(Count(lines, "LineCheck"), 0) << "the start-up has scrolled out";
  // Filled again from what is kept, the view is the same.
  SimulatePanelClose(TrafficPanel());
  Click(pHandle, PANEL_BTNTraffic);
  EXPECT_EQ(ShownLines(), lines);
}

}  // namespace
