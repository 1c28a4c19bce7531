// Every command against every state of the line, checked on the wire: pressed while idle,
// while the run loop or the video loop has a request on the line, or while a Get waits, a
// command sends the same frame, its reply lands where it belongs, the loop carries on, and
// nothing is lost. A paced line leaves each request on the line long enough to be hit.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "state/controls.h"
#include "state/globals.h"
#include "calibration/calib_fit.h"
#include "link/exchange.h"
#include "platform/ui.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

struct Command {
  const char* name;
  void (*press)();
  std::vector<int> orders;  // the order codes this command sends, in the order sent
  const char* success;      // its status text once its last reply has landed (its beginning
                            // for Teach, which names the set point the sensor took)
  int definedWords;         // payload words it defines (the rest go as pp stood)
  bool endsLoops;
};

void pressReset() { Click(pCalib, CALIB_ButtonReset); }
void pressTeach() { Click(pHandle, PANEL_ButtonTeach); }
void pressStopTracking() { Click(pPara2, PARA2_BTNExitAutoTrack); }
void pressSend() { Click(pHandle, PANEL_BTNSend); }
void pressDiscard() { Click(pCalib, CALIB_ButtonDiscardCalibration); }
// The points of a calibration whose store frame is known to the byte: slope 33.254157 gives
// the slope word 34052 (0x8504) and offset -54.25 the offset word 29945 (0x74F9).
void pressStore() {
  pixel[0] = 241.0, pixel[1] = 662.0;
  umeter[0] = 7960.0, umeter[1] = 21960.0;
  Click(pCalib, CALIB_ButtonDoFit);
  Click(pCalib, CALIB_ButtonSaveCalValues);
}

const Command kCommands[] = {
    {"Reset", pressReset, {11}, "Reset of analog-output Max/Min OK!", 0, false},
    {"Teach", pressTeach, {6, 2}, "Set point taught: ", 0, false},
    {"StopTracking", pressStopTracking, {13}, "Threshold auto-tracking stopped!", 0, false},
    {"CalibrationStore", pressStore, {12}, "New Calibration values in activated in RAM!", 3,
     false},
    {"Send", pressSend, {1, 1, 2, 2}, "RAM: parameters written and verified!", 15, false},
    {"Discard", pressDiscard, {12}, "Calibration stopped successfully!", 0, true},
};

enum class State { Idle, RunLoop, VideoLoop, GetInFlight };
const char* stateName(State s) {
  switch (s) {
    case State::Idle: return "Idle";
    case State::RunLoop: return "RunLoop";
    case State::VideoLoop: return "VideoLoop";
    default: return "GetInFlight";
  }
}

bool isCommandOrder(const Command& c, int order) {
  for (int o : c.orders)
    if (o == order) return true;
  return false;
}

// One command pressed in one state: each pair is its own case, so that the pairs run side by
// side.
class CommandInState : public PacedToolFixture,
                       public ::testing::WithParamInterface<std::tuple<State, size_t>> {
 protected:
  // The frames of command `c` among those the sensor received from `from` on; for a press
  // during a Get, only those after the Get's last page request (a Teach also reads page 0).
  std::vector<sim::ReceivedFrame> commandFrames(const Command& c, size_t from, bool afterGet) {
    const std::vector<sim::ReceivedFrame> all = sensor->receivedFrames();
    size_t i = from;
    if (afterGet) {
      while (i < all.size() && !(all[i].order == 2 && all[i].sub == 1)) ++i;
      ++i;
    }
    std::vector<sim::ReceivedFrame> out;
    for (; i < all.size(); ++i)
      if (isCommandOrder(c, all[i].order)) out.push_back(all[i]);
    return out;
  }

  // Presses `c` as the user would in the state under test; returns the frames it sent and
  // the status text once it was done.
  std::vector<sim::ReceivedFrame> run(const Command& c, State state, std::string* status) {
    const size_t from = sensor->receivedFrames().size();
    if (state == State::Idle) {
      c.press();
      *status = StatusLine();
      return commandFrames(c, from, false);
    }
    const uint16_t trigger = state == State::RunLoop ? 8 : state == State::VideoLoop ? 9 : 2;
    const int startButton = state == State::RunLoop     ? PANEL_BTNRun
                            : state == State::VideoLoop ? PANEL_BTNVideo
                                                        : PANEL_BTNGet;
    int stage = 0;
    int rawAtPress = 0;
    bool sawTimeout = false;
    LoopDriver user([&] {
      sawTimeout |= StatusLine().find("Timeout") != std::string::npos;
      const int raw = CountOrders(sensor->receivedFrames(), 8);
      if (stage == 0 && OrderInFlight() == trigger) {
        rawAtPress = raw;
        c.press();  // in a loop it runs to its end right here, nested in the loop's wait
        if (state != State::GetInFlight) *status = StatusLine();
        stage = 1;
        return state == State::GetInFlight || c.endsLoops;
      }
      // The loop carries on: a raw request after the command has been answered.
      if (stage == 1 && raw >= rawAtPress + 2) {
        // The run loop's own requests show nothing: the command's outcome stays readable.
        if (state == State::RunLoop) {
          EXPECT_EQ(StatusLine(), *status);
        }
        Click(pHandle, PANEL_BTNStop);
        return true;
      }
      return false;
    }, 12.0);
    Click(pHandle, startButton);
    EXPECT_FALSE(user.safetyStopUsed());
    EXPECT_EQ(stage, 1);
    EXPECT_FALSE(sawTimeout) << "a timeout text on a healthy line";
    if (state == State::GetInFlight) {
      // The press was held while the Get ran and runs once it is over.
      EXPECT_TRUE(PumpUntil([&] { return !LinkBusy() && commandFrames(c, from, true).size() >= c.orders.size(); }, 5.0));
      PumpUntil([] { return !LinkBusy(); }, 3.0);
      *status = StatusLine();
    }
    PumpUntil([] { return loop_depth == 0; }, 3.0);
    EXPECT_EQ(loop_depth, 0);
    return commandFrames(c, from, state == State::GetInFlight);
  }
};

TEST_P(CommandInState, SendsTheSameFramesAsWhenIdleAndGetsItsOwnReply) {
  const State state = std::get<0>(GetParam());
  const Command& c = kCommands[std::get<1>(GetParam())];
  std::string idleStatus, status;
  const std::vector<sim::ReceivedFrame> idle = run(c, State::Idle, &idleStatus);
  ASSERT_EQ(idleStatus.substr(0, std::string(c.success).size()), c.success) << idleStatus;
  ASSERT_EQ(idle.size(), c.orders.size());
  const std::vector<sim::ReceivedFrame> frames = run(c, state, &status);
  EXPECT_EQ(status.substr(0, std::string(c.success).size()), c.success) << status;
  ASSERT_EQ(frames.size(), idle.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].order, idle[i].order);
    EXPECT_EQ(frames[i].sub, idle[i].sub);
    for (int k = 0; k < c.definedWords; ++k)
      EXPECT_EQ(frames[i].payload[k], idle[i].payload[k]) << "frame " << i << " word " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, CommandInState,
    ::testing::Combine(::testing::Values(State::RunLoop, State::VideoLoop, State::GetInFlight),
                       ::testing::Range<size_t>(0, std::size(kCommands))),
    [](const ::testing::TestParamInfo<std::tuple<State, size_t>>& info) {
      return std::string(stateName(std::get<0>(info.param))) + "_" +
             kCommands[std::get<1>(info.param)].name;
    });

// The calibration store pressed while the run loop has a raw request on the line: the frame
// carries the new line, not the loop's raw values that come back meanwhile.
using StoreInRunLoop = PacedToolFixture;

TEST_F(StoreInRunLoop, TheStoreFrameCarriesTheFitNotTheLoopsRawValues) {
  struct Case { uint16_t ccdtype; uint16_t slopeWord; };
  for (const Case& c : {Case{1, 0x8504}, Case{104, 0x4282}}) {
    SCOPED_TRACE(c.ccdtype);
    ccdtype = c.ccdtype;
    const size_t from = sensor->receivedFrames().size();
    LoopDriver user([&] {
      if (OrderInFlight() != 8) return false;
      pressStore();
      Click(pHandle, PANEL_BTNStop);
      return true;
    });
    Click(pHandle, PANEL_BTNRun);
    ASSERT_FALSE(user.safetyStopUsed());
    std::vector<sim::ReceivedFrame> stores;
    const std::vector<sim::ReceivedFrame> all = sensor->receivedFrames();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].order == 12) stores.push_back(all[i]);
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0].sub, 2);
    EXPECT_EQ(stores[0].payload[0], 0);
    EXPECT_EQ(stores[0].payload[1], c.slopeWord);
    EXPECT_EQ(stores[0].payload[2], 0x74F9);
    EXPECT_EQ(StatusLine(), "New Calibration values in activated in RAM!");
  }
}

}  // namespace
