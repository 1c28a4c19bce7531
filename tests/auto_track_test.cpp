// Auto-power and threshold auto-tracking against the virtual sensor: the confirmation, the
// order 13 exchange and its texts, and the watch in the video loop with its act_flag rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "state/controls.h"
#include "state/globals.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"
#include "tracking/auto_track.h"

namespace {

std::vector<sim::ReceivedFrame> ordersOf(const std::vector<sim::ReceivedFrame>& frames, int order) {
  std::vector<sim::ReceivedFrame> out;
  std::copy_if(frames.begin(), frames.end(), std::back_inserter(out),
               [order](const sim::ReceivedFrame& f) { return f.order == order; });
  return out;
}

class AutoTrack : public ToolFixture {
 protected:
  sim::Options sensorOptions() const override {
    sim::Options o = ToolFixture::sensorOptions();
    // Longer than any test: a procedure ends when the test ends it, not on the wall clock.
    o.procedureMs = 10000;
    return o;
  }
  void SetUp() override {
    ToolFixture::SetUp();
    sensor->clearReceived();
  }
  void commit(int control) { SimulateCtrlEvent(pPara2, control, EVENT_COMMIT); }
};

TEST_F(AutoTrack, AutoPowerIsWatchedUntilTheSensorReportsItsEnd) {
  bool sawPowerAdjustment = false, buttonDimmedMeanwhile = false, watchingAtTheEnd = false;
  std::set<unsigned short> shownPowers;
  LoopDriver driver([&] {
    if (trk_flag == 1) {
      sawPowerAdjustment = true;
      buttonDimmedMeanwhile = Dimmed(pPara2, PARA2_CBTNAutoPower);
      unsigned short shown = 0;
      GetCtrlVal(pPara2, PARA2_NUMLaserPower, &shown);
      shownPowers.insert(shown);
    }
    // The sensor ends its procedure once the watch has followed it for a while: two powers
    // shown, two passes of four blocks.
    if (shownPowers.size() < 2 || CountOrders(sensor->receivedFrames(), 9) < 8) return false;
    watchingAtTheEnd = stop_flag == 0 && act_flag == 1;
    sensor->setTrackingState(0);
    return true;
  });
  PushConfirmAnswer(1);
  commit(PARA2_CBTNAutoPower);

  const auto frames = sensor->receivedFrames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front().order, 13);  // the order goes out before the watch starts
  EXPECT_EQ(frames.front().sub, 1);
  EXPECT_FALSE(driver.safetyStopUsed());
  EXPECT_TRUE(watchingAtTheEnd);        // the watch lasted as long as the procedure
  EXPECT_TRUE(sawPowerAdjustment);
  EXPECT_TRUE(buttonDimmedMeanwhile);
  EXPECT_GE(shownPowers.size(), 2u);  // the laser power shown follows the sensor
  EXPECT_GE(CountOrders(frames, 9), 8);  // several passes of four blocks
  // Ended by itself: the last pass saw no procedure and cleared the watch.
  EXPECT_NE(trk_flag, 1);
  EXPECT_EQ(act_flag, 0);
  EXPECT_EQ(stop_flag, 1);
  EXPECT_FALSE(Dimmed(pPara2, PARA2_CBTNAutoPower));
  EXPECT_FALSE(Dimmed(pHandle, PANEL_BTNVideo));
  EXPECT_EQ(PendingPopupAnswers(), 0);
}

TEST_F(AutoTrack, DeclinedConfirmationSendsNothing) {
  for (int button : {PARA2_CBTNAutoPower, PARA2_CBTNAutoTrackThreshold}) {
    PushConfirmAnswer(0);
    commit(button);
    EXPECT_TRUE(FramesSentSoFar(*sensor).empty());
    EXPECT_FALSE(Dimmed(pPara2, button));
    EXPECT_EQ(act_flag, 0);
    EXPECT_EQ(stop_flag, 1);
  }
}

// Threshold tracking is watched against the line as it stood before the order, and always on
// the live video line, even after the stored curve was read (src_flag 1).
TEST_F(AutoTrack, ThresholdTrackingKeepsTheStartLineAndWatchesTheVideoLine) {
  std::fill(std::begin(adcbuf), std::end(adcbuf), uint16_t{777});
  src_flag = 1;
  LoopDriver end([&] {
    if (trk_flag != 2 || CountOrders(sensor->receivedFrames(), 9) < 4) return false;
    sensor->setTrackingState(0);  // the sensor has settled its threshold
    return true;
  });
  PushConfirmAnswer(1);
  commit(PARA2_CBTNAutoTrackThreshold);
  EXPECT_FALSE(end.safetyStopUsed());

  const auto frames = sensor->receivedFrames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front().order, 13);
  EXPECT_EQ(frames.front().sub, 2);
  const auto blocks = ordersOf(frames, 9);
  ASSERT_FALSE(blocks.empty());
  for (const auto& b : blocks) EXPECT_EQ(b.payload[0], 0) << "block " << b.sub;
  EXPECT_TRUE(std::all_of(std::begin(adbuf100), std::end(adbuf100), [](uint16_t v) { return v == 777; }));
  EXPECT_EQ(src_flag, 0);
  EXPECT_EQ(act_flag, 0);
  EXPECT_FALSE(Dimmed(pPara2, PARA2_CBTNAutoTrackThreshold));
}

struct OrderText {
  int mode;
  bool reply;
  const char* statusLine;  // the newest text TXTStatus is given
  const char* status;      // what szStatus holds afterwards
};

TEST_F(AutoTrack, OrderThirteenReportsByModeAndReply) {
  const OrderText cases[] = {
      {1, true, "Threshold auto-tracking activated!", "Threshold auto-tracking activated!"},
      {2, true, "Data[64] block received!", "Data[64] block received!"},
      {3, true, "Threshold curve stored in sensor!", "Threshold curve stored in sensor!"},
      {0, true, "Threshold auto-tracking stopped!", "Threshold auto-tracking stopped!"},
      {0, false, "Reset Max/Min values...", "Timeout-RS-232..."},
      {1, false, "Reset Max/Min values...", "Timeout-RS-232..."},
  };
  for (const OrderText& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.reply ? " with reply" : " without reply"));
    sensor->setFault(c.reply ? sim::Fault::None : sim::Fault::Silent);
    sensor->clearReceived();
    SetStatus("Data[64] block received!");  // as a video loop leaves it
    const uint16_t before[PNUM] = {pp[0], pp[1], pp[2]};
    if (c.mode == 0)
      Click(pPara2, PARA2_BTNExitAutoTrack);
    else
      ActivateAutoTrack(c.mode);
    EXPECT_EQ(NewestStatusText(), c.statusLine);
    EXPECT_STREQ(szStatus, c.status);
    const auto frames = sensor->receivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].order, 13);
    EXPECT_EQ(frames[0].sub, c.mode);
    // No data words are prepared for this order: pp goes out as it stood.
    EXPECT_EQ(frames[0].payload[0], before[0]);
    EXPECT_EQ(frames[0].payload[2], before[2]);
  }
}

// A watch ended by hand leaves act_flag: the next video loop ends after its first pass without
// a procedure and clears it; the one after that runs on until stopped.
TEST_F(AutoTrack, WatchStoppedByHandEndsTheNextVideoLoopAfterOnePass) {
  int stage = 0;
  LoopDriver stopper([&] {
    if (stage == 0 && trk_flag == 1) {
      sensor->setTrackingState(1);  // the sensor keeps adjusting its power
      SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
      stage = 1;
    }
    return stage == 1;
  });
  PushConfirmAnswer(1);
  commit(PARA2_CBTNAutoPower);
  ASSERT_EQ(stage, 1);
  EXPECT_FALSE(stopper.safetyStopUsed());
  EXPECT_EQ(act_flag, 1);
  EXPECT_FALSE(Dimmed(pPara2, PARA2_CBTNAutoPower));

  sensor->setTrackingState(0);  // the procedure is over now
  sensor->clearReceived();
  SimulateCtrlEvent(pHandle, PANEL_BTNVideo, EVENT_COMMIT);
  auto frames = sensor->receivedFrames();
  EXPECT_EQ(CountOrders(frames, 8), 1);
  EXPECT_EQ(CountOrders(frames, 9), 4);
  EXPECT_EQ(act_flag, 0);

  sensor->clearReceived();
  LoopDriver later([&] {
    if (CountOrders(sensor->receivedFrames(), 8) < 2) return false;  // past its first pass
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  });
  SimulateCtrlEvent(pHandle, PANEL_BTNVideo, EVENT_COMMIT);
  frames = sensor->receivedFrames();
  EXPECT_GT(CountOrders(frames, 8), 1);
  EXPECT_FALSE(later.safetyStopUsed());
}

}  // namespace
