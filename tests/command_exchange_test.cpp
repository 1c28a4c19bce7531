// Command orders (reset, calibration, auto-tracking) pressed while a polling loop is busy on
// the line: the command must get its own reply, not lose it to the loop's traffic.
#include <gtest/gtest.h>

#include "state/controls.h"
#include "state/globals.h"
#include "link/exchange.h"
#include "monitor/video_view.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

// Paced like a real line, so that a loop's request is still on its way when the button is hit.
using CommandInLoop = PacedToolFixture;

TEST_F(CommandInLoop, StopOrderDuringABlockReadGetsItsReplyAndLeavesTheLoopRunning) {
  int stage = 0;
  std::string statusAfterStop;
  LoopDriver user([&] {
    // Hit the button while the video loop waits for a data block.
    if (stage == 0 && OrderInFlight() == 9) {
      Click(pPara2, PARA2_BTNExitAutoTrack);
      statusAfterStop = StatusLine();
      stage = 1;
      return false;
    }
    if (stage == 1 && OrderInFlight() == 9) {
      Click(pHandle, PANEL_BTNStop);
      stage = 2;
    }
    return stage == 2;
  });
  Click(pHandle, PANEL_BTNVideo);
  ASSERT_EQ(stage, 2);
  EXPECT_FALSE(user.safetyStopUsed());
  EXPECT_EQ(statusAfterStop, "Threshold auto-tracking stopped!");
  EXPECT_EQ(CountOrders(sensor->receivedFrames(), 13), 1);
  EXPECT_NE(StatusLine(), "Timeout-RS-232 while reading 64 data-words!");
  EXPECT_EQ(loop_depth, 0);
}

// Against the instant sensor the loop's reply and the command's reply come in one burst.
using CommandInFastLoop = ToolFixture;

TEST_F(CommandInFastLoop, ResetDuringTheRunLoopGetsItsReplyWhateverTheLoopHasInFlight) {
  // Several presses at different moments of the ping-pong: each must be answered.
  int presses = 0;
  int answered = 0;
  LoopDriver user([&] {
    if (CountOrders(sensor->receivedFrames(), 8) >= 2 + 3 * presses) {
      Click(pCalib, CALIB_ButtonReset);
      if (StatusLine() == "Reset of analog-output Max/Min OK!") ++answered;
      ++presses;
    }
    if (presses == 5) {
      Click(pHandle, PANEL_BTNStop);
      return true;
    }
    return false;
  }, 20.0);
  Click(pHandle, PANEL_BTNRun);
  EXPECT_FALSE(user.safetyStopUsed());
  EXPECT_EQ(presses, 5);
  EXPECT_EQ(answered, 5);
}

}  // namespace
