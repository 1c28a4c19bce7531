// The run loop against the virtual sensor through its pseudo-terminal: the ping-pong, Stop,
// timeouts, stray replies and a port that goes away while the loop runs.
#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <vector>

#include "state/controls.h"
#include "state/globals.h"
#include "link/exchange.h"
#include "core/frame_codec.h"
#include "monitor/run_loop.h"
#include "monitor/strip_chart.h"
#include "core/strip_math.h"
#include "params/page_copy.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

class RunLoop : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    sensor->setObjectFrozen(true);
    sensor->clearReceived();
  }
  void pressStop() { SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK); }
  void expectIdleWithButtonsUsable() {
    EXPECT_EQ(stop_flag, 1);
    EXPECT_EQ(rx_flag, 0);
    EXPECT_EQ(graph_flag, 0);
    EXPECT_FALSE(Dimmed(pHandle, PANEL_BTNRun));
    EXPECT_FALSE(Dimmed(pHandle, PANEL_BTNGet));
    EXPECT_FALSE(Dimmed(pHandle, PANEL_BTNVideo));
  }
  int radio(int control) {
    int v = -1;
    GetCtrlVal(pHandle, control, &v);
    return v;
  }
};

TEST_F(RunLoop, DrawsEveryReplyUntilStopAndForcesTheRamTarget) {
  SetCtrlVal(pHandle, PANEL_RBTRam, 0);
  SetCtrlVal(pHandle, PANEL_RBTEeprom, 1);
  target = EEPROM;
  const int drawsBefore = RepliesKept();
  bool dimmedWhileRunning = false, videoUsableWhileRunning = false;
  int targetWhileRunning = 0;
  LoopDriver driver([&] {
    if (RepliesKept() - drawsBefore < 20) return false;
    dimmedWhileRunning = Dimmed(pHandle, PANEL_BTNRun) && Dimmed(pHandle, PANEL_BTNGet);
    videoUsableWhileRunning = !Dimmed(pHandle, PANEL_BTNVideo);
    targetWhileRunning = target;
    pressStop();
    return true;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed());

  EXPECT_TRUE(dimmedWhileRunning);
  EXPECT_TRUE(videoUsableWhileRunning);
  EXPECT_EQ(targetWhileRunning, RAM);
  EXPECT_EQ(radio(PANEL_RBTRam), 1);
  EXPECT_EQ(radio(PANEL_RBTEeprom), 0);
  EXPECT_EQ(radio(PANEL_RBTFile), 0);
  expectIdleWithButtonsUsable();

  int stripVisible = 0, videoVisible = 1;
  GetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_VISIBLE, &stripVisible);
  GetCtrlAttribute(pHandle, PANEL_GRAPHVideo, ATTR_VISIBLE, &videoVisible);
  EXPECT_EQ(stripVisible, 1);
  EXPECT_EQ(videoVisible, 0);

  // Ping-pong: every raw request but the one in flight at Stop has been answered and drawn.
  const auto frames = sensor->receivedFrames();
  const int requests = CountOrders(frames, 8);
  const int draws = RepliesKept() - drawsBefore;
  EXPECT_GE(draws, 20);
  EXPECT_GE(requests, draws);
  EXPECT_LE(requests, draws + 2);  // the first single request and the one in flight
  EXPECT_EQ(static_cast<int>(frames.size()), requests) << "only raw requests while running";

  // The loop's requests carry the first parameter page as payload.
  uint16_t page[15];
  const uint16_t saved[16] = {pp[0], pp[1], pp[2], pp[3], pp[4], pp[5], pp[6], pp[7], pp[8],
                              pp[9], pp[10], pp[11], pp[12], pp[13], pp[14], pp[15]};
  CopyVarsToPP(0);
  std::copy(pp, pp + 15, page);
  std::copy(saved, saved + 16, pp);
  const sim::ReceivedFrame& last = frames.back();
  EXPECT_EQ(last.sub, 0);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(last.payload[k], page[k]) << "payload word " << k;

  // The newest sample on the strip chart and the indicators show the last decoded reply.
  int shown = -1;
  GetCtrlVal(pHandle, PANEL_NUMMvalue, &shown);
  EXPECT_EQ(shown, Mvalue);
  EXPECT_EQ(StripHistory().at(StripHistory().count - 1).v[strip::kMeasured], Mvalue);
  EXPECT_GT(Mvalue, 0);
}

// Nobody sees a minimized window: the loop goes on at the line's pace, the views are not drawn,
// and the window shows the newest reply as soon as it is restored. On the paced line replies
// come further apart than the display's tick, so a shown window draws every one of them.
class PacedRunLoop : public PacedToolFixture {};

TEST_F(PacedRunLoop, AMinimizedWindowIsNotDrawnAndShowsTheNewestReplyWhenRestored) {
  ASSERT_EQ(startResult, 0);
  QWidget* window = PanelWidget(pHandle)->window();
  window->showMinimized();
  const long samplesBefore = StripChartDraws(pHandle, PANEL_STRIPRaw);
  const int keptBefore = RepliesKept();
  long samplesMinimized = -1, samplesRestored = -1;
  bool restored = false;
  LoopDriver driver([&] {
    if (!restored) {
      if (RepliesKept() - keptBefore < 8) return false;
      samplesMinimized = StripChartDraws(pHandle, PANEL_STRIPRaw);
      window->showNormal();
      restored = true;
      return false;
    }
    samplesRestored = StripChartDraws(pHandle, PANEL_STRIPRaw);
    if (samplesRestored == samplesMinimized) return false;
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed()) << "the restored window never showed a reply";

  EXPECT_EQ(samplesMinimized, samplesBefore) << "the strip chart was drawn while minimized";
  EXPECT_GT(samplesRestored, samplesMinimized);
  int shown = -1;
  GetCtrlVal(pHandle, PANEL_NUMMvalue, &shown);
  EXPECT_EQ(shown, Mvalue) << "the last reply is left on show";
}

TEST_F(RunLoop, StopWhileAReplyIsPendingEndsWithoutDrawingIt) {
  sensor->setFault(sim::Fault::Delay, 300);
  const int drawsBefore = RepliesKept();
  const long long passedOver = BytesPassedOver();
  int drawsAtStop = -1;
  LoopDriver driver([&] {
    // The first reply has been drawn, so the next request is on its way.
    if (RepliesKept() - drawsBefore < 1) return false;
    drawsAtStop = RepliesKept();
    pressStop();
    return true;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed());
  expectIdleWithButtonsUsable();
  EXPECT_EQ(RepliesKept(), drawsAtStop);
  // The first request, then one for every reply drawn (it leaves before the drawing).
  const int requests = 1 + drawsAtStop - drawsBefore;
  EXPECT_EQ(CountOrders(sensor->receivedFrames(), 8), requests) << "no request after Stop";
  // The loop ended only after the sensor had answered its last request: the line is free, the
  // late reply was taken by the loop (not passed over as noise) and nobody drew it.
  EXPECT_EQ(OrderInFlight(), 0);
  EXPECT_EQ(CountOrders(FramesSentSoFar(*sensor), 8), requests);
  EXPECT_EQ(BytesPassedOver(), passedOver);
  EXPECT_EQ(RepliesKept(), drawsAtStop);
}

// Stop pressed while the first single request still waits must not be lost: the loop used
// to clear stop_flag after that request and run on, with Run already enabled again.
TEST_F(RunLoop, StopDuringTheFirstRequestIsHonoured) {
  sensor->setFault(sim::Fault::Delay, 300);
  LoopDriver driver([&] {
    if (CountOrders(sensor->receivedFrames(), 8) < 1) return false;
    pressStop();
    return true;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed());
  expectIdleWithButtonsUsable();
  EXPECT_EQ(CountOrders(sensor->receivedFrames(), 8), 1);
}

TEST_F(RunLoop, SilentSensorShowsTheTimeoutTwiceThenIdles) {
  sensor->setFault(sim::Fault::Silent);
  std::vector<double> timeouts;
  const double start = Timer();
  LoopDriver driver([&] {
    if (StatusLine() == "Timeout RS232-Line!") {
      timeouts.push_back(Timer() - start);
      SetCtrlVal(pHandle, PANEL_TXTStatus, "");  // so the second showing can be seen
    }
    return false;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed());
  // The second text is shown by the loop itself, after its last event handling; pick it up.
  if (StatusLine() == "Timeout RS232-Line!") timeouts.push_back(Timer() - start);
  ASSERT_EQ(timeouts.size(), 2u);
  EXPECT_GE(timeouts[0], TIMEOUT);
  EXPECT_GE(timeouts[1] - timeouts[0], TIMEOUT * 0.9);
  expectIdleWithButtonsUsable();
  EXPECT_EQ(CountOrders(FramesSentSoFar(*sensor), 8), 1) << "no reply, no further request";
}

TEST_F(RunLoop, NonRawReplyMidRunIsNotDrawnAndPollingGoesOn) {
  // Slow replies leave a window in which the stray frame arrives alone.
  sensor->setFault(sim::Fault::Delay, 60);
  const int drawsBefore = RepliesKept();
  constexpr uint16_t kStrayMvalue = 4000;  // beyond any measuring range
  int requestsAtInjection = -1, drawsAtInjection = -1;
  LoopDriver driver([&] {
    const int draws = RepliesKept() - drawsBefore;
    if (requestsAtInjection < 0) {
      if (draws < 3) return false;
      uint16_t words[15] = {};
      words[0] = kStrayMvalue;
      words[2] = kStrayMvalue;
      uint8_t bytes[frame::kFrameBytes];
      frame::EncodeReply(bytes, frame::kReplySync, 2, 0, words);
      sensor->injectBytes(std::vector<uint8_t>(bytes, bytes + frame::kFrameBytes));
      requestsAtInjection = CountOrders(sensor->receivedFrames(), 8);
      drawsAtInjection = draws;
      return false;
    }
    if (draws < drawsAtInjection + 5) return false;
    pressStop();
    return true;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed());
  expectIdleWithButtonsUsable();
  EXPECT_GT(CountOrders(FramesSentSoFar(*sensor), 8), requestsAtInjection + 4);
  const strip::History& history = StripHistory();
  for (int k = 0; k < history.count; ++k)
    EXPECT_NE(history.at(k).v[strip::kMeasured], kStrayMvalue) << "sample " << k;
  EXPECT_NE(Ledge, kStrayMvalue);
}

// The far end hangs up: the port is closed at once and the status line says it has gone.
TEST_F(RunLoop, PortThatVanishesEndsTheLoopAndSaysThePortHasGone) {
  const int drawsBefore = RepliesKept();
  LoopDriver driver([&] {
    if (RepliesKept() - drawsBefore < 5) return false;
    sensor->stop();  // the far end of the line is gone, as when the device is unplugged
    return true;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed());
  EXPECT_EQ(StatusLine(), "COM1 " + sensor->slavePath() + " has gone: waiting for it to come back");
  expectIdleWithButtonsUsable();
}

TEST_F(RunLoop, CallbacksIgnoreOtherEvents) {
  SimulateCtrlEvent(pHandle, PANEL_BTNRun, EVENT_LEFT_CLICK);
  EXPECT_TRUE(FramesSentSoFar(*sensor).empty());
  stop_flag = 0;
  SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_COMMIT);
  EXPECT_EQ(stop_flag, 0);
  stop_flag = 1;
}

}  // namespace

namespace {

// Run and then Teach pressed while the start-up conversation is still on the line: both are
// held, Run starts the loop once the conversation has ended, and Teach is taken from inside
// the loop as if pressed there, not after Stop. The line is paced as a real one, where the
// loop handles events once a cycle.
class HeldPressesAfterStartUp : public PacedToolFixture {
 protected:
  void prepareSensor() override {
    sensor->setObjectFrozen(true);
    // The first reply comes late, so the presses land inside the conversation; short of the
    // timeout.
    sensor->setFault(sim::Fault::DelayOnce, 500);
    watcher = std::make_unique<OnFirstFrame>(*sensor, [this] {
      pressedDuringStartUp = LinkBusy();
      Click(pHandle, PANEL_BTNRun);
      Click(pHandle, PANEL_ButtonTeach);
    });
  }
  void TearDown() override {
    watcher.reset();
    ToolFixture::TearDown();
  }
  std::unique_ptr<OnFirstFrame> watcher;
  bool pressedDuringStartUp = false;
};

TEST_F(HeldPressesAfterStartUp, TeachReachesTheLineWithinOneLoopCycleOfTheStartUpsEnd) {
  ASSERT_TRUE(pressedDuringStartUp) << "the presses came after the start-up conversation";
  const size_t startUpFrames = sensor->receivedFrames().size();
  const auto orders = [&] {
    std::vector<uint16_t> o;
    const auto frames = sensor->receivedFrames();
    for (size_t i = startUpFrames; i < frames.size(); ++i)
      if (frames[i].order != static_cast<uint16_t>(frame::Order::DataBlock))
        o.push_back(frames[i].order);
    return o;
  };
  const auto taught = [&] {
    for (uint16_t o : orders())
      if (o == static_cast<uint16_t>(frame::Order::Teach)) return true;
    return false;
  };
  bool loopRan = false;
  LoopDriver driver([&] {
    if (!taught() || CountOrders(sensor->receivedFrames(), frame::kRawValuesOrder) < 3)
      return false;
    loopRan = stop_flag == 0;
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  }, 15.0);
  // The held Run starts from event handling once the conversation has ended.
  ASSERT_TRUE(PumpUntil([&] { return taught() && stop_flag == 1; }, 15.0)) << orders().size();
  ASSERT_FALSE(driver.safetyStopUsed()) << "Teach waited for the loop to end";
  EXPECT_TRUE(loopRan) << "Teach was sent while the loop ran";
  // The loop's first request, then Teach and the first page it reads back; the loop goes on.
  const std::vector<uint16_t> o = orders();
  ASSERT_GE(o.size(), 4u);
  std::string seen;
  for (uint16_t x : o) seen += std::to_string(x) + " ";
  SCOPED_TRACE(seen);
  EXPECT_EQ(std::vector<uint16_t>(o.begin(), o.begin() + 3),
            (std::vector<uint16_t>{frame::kRawValuesOrder,
                                   static_cast<uint16_t>(frame::Order::Teach),
                                   static_cast<uint16_t>(frame::Order::ReadRamPage)}));
  EXPECT_EQ(o[3], frame::kRawValuesOrder);
}

}  // namespace
