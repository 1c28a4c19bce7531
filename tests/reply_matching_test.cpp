// Replies that must not be taken for what they are not: a late reply for the other page,
// stray bytes in front of a frame or of the firmware text, a foreign sync word or order code;
// presses during the start-up conversation, and a close in the middle of an exchange.
#include <gtest/gtest.h>

#include <QTimer>
#include <cstring>
#include <string>
#include <vector>

#include "state/controls.h"
#include "state/globals.h"
#include "link/exchange.h"
#include "link/identification.h"
#include "app/line_setup.h"
#include "link/port_setup.h"
#include "params/transfer.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/known_pages.h"
#include "tests/support/tool_fixture.h"

namespace {



class ReplyMatching : public ToolFixture {
 protected:
  void prepareSensor() override {
    sensor->setRamPage(0, kRam0);
    sensor->setRamPage(1, kRam1);
  }
  // Fresh words in the block, so that a page that is not read keeps them visibly.
  void scribble() {
    for (int i = 3; i <= 33; ++i) parameter[i] = 7;
  }
};

// A page reply that comes after its wait has ended arrives while the next page waits: it
// carries the other page and is passed over.
TEST_F(ReplyMatching, ALateReplyForPageZeroDoesNotFillPageOne) {
  scribble();
  sensor->setFault(sim::Fault::DelayOnce, 1700);
  Click(pHandle, PANEL_BTNGet);
  EXPECT_EQ(Page(1), Words(kRam1));
  EXPECT_NE(Page(0), Words(kRam0)) << "page 0 timed out and keeps its words";
  EXPECT_EQ(parameter[3], 7);
}

struct FaultCase {
  const char* name;
  sim::Fault fault;
  bool pagesRead;
  const char* status;
};
const FaultCase kGetFaults[] = {
    // Noise in front of each frame is passed over: the frame behind it is the reply.
    {"StrayBytesInFront", sim::Fault::StrayBytes, true, "Parameter-frame received! - Line Ok!"},
    {"ForeignSyncWord", sim::Fault::WrongSync, false, "read error - not sync byte 0xAA!"},
    {"ReplyToAnotherOrder", sim::Fault::WrongOrder, false, "Timeout-RS-232..."},
};

TEST_F(ReplyMatching, AGetTakesOnlyTheReplyToItsOwnRequest) {
  // A reply that is never taken waits out its timeout; the replies that are taken must still
  // beat it when the machine is loaded (a 0.3 s timeout once lost that race).
  SetLinkTimeoutScale(0.5);
  for (const FaultCase& c : kGetFaults) {
    SCOPED_TRACE(c.name);
    scribble();
    sensor->setFault(c.fault);
    Click(pHandle, PANEL_BTNGet);
    EXPECT_EQ(StatusLine(), c.status);
    EXPECT_EQ(Page(0) == Words(kRam0), c.pagesRead);
    EXPECT_EQ(Page(1) == Words(kRam1), c.pagesRead);
    sensor->setFault(sim::Fault::None);
  }
}

TEST_F(ReplyMatching, FirmwareTextWithStrayBytesInFrontIsRefusedNotShownShifted) {
  sensor->setFault(sim::Fault::StrayBytes);
  EXPECT_GT(GetVERSIONInfo(), 72);
  EXPECT_EQ(StatusLine(), "Firmware info refused: 75 bytes instead of 72!");
  for (char ch : StatusLine()) EXPECT_GE(static_cast<unsigned char>(ch), 0x20);
}

// Without the hardware information the board type is unknown: the start-up ends showing that
// failure, not a firmware text decoded with a guess.
class SilentHardware : public ReplyMatching {
 protected:
  void prepareSensor() override {
    ReplyMatching::prepareSensor();
    sim::Identity id = sensor->identity();
    id.firmwareText = "never shown";
    sensor->setIdentity(id);
  }
};

TEST_F(SilentHardware, AFailedIdentificationStaysVisibleAtTheEndOfStartUp) {
  sensor->clearReceived();
  // In the pause after the line check, the sensor is told to drop its next reply: the one to
  // the hardware request. Everything else is answered.
  bool dropped = false;
  LoopDriver dropHardware([&] {
    const std::vector<sim::ReceivedFrame> frames = sensor->receivedFrames();
    if (OrderInFlight() != 0 || CountOrders(frames, 5) != 1 || CountOrders(frames, 10) != 0)
      return false;
    sensor->setFault(sim::Fault::DropReply);
    SetLinkTimeoutScale(0.2);  // the hardware request's timeout is all this test waits for
    dropped = true;
    return true;
  });
  SetCtrlVal(pHandle, PANEL_DropDCom, 1);
  SimulateCtrlEvent(pHandle, PANEL_DropDCom, EVENT_COMMIT);
  SetLinkTimeoutScale(1.0);
  ASSERT_TRUE(dropped);
  EXPECT_EQ(StatusLine(), "Error reading HARDWARE-info!");
  EXPECT_EQ(CountOrders(sensor->receivedFrames(), 2), 2) << "the pages are still read";
  EXPECT_EQ(CountOrders(sensor->receivedFrames(), 7), 0) << "no firmware text without a board";
}

// A Send pressed while the start-up conversation runs waits for its end: its frames come after
// the conversation's, never between them.
TEST_F(ReplyMatching, SendPressedDuringTheStartUpConversationRunsAfterIt) {
  sensor->clearReceived();
  bool pressed = false;
  LoopDriver user([&] {
    // In the pause between the line check and the hardware request.
    if (!LinkBusy() || OrderInFlight() != 0 || CountOrders(sensor->receivedFrames(), 5) != 1)
      return false;
    Click(pHandle, PANEL_BTNSend);
    pressed = true;
    return true;
  });
  SetCtrlVal(pHandle, PANEL_DropDCom, 1);
  SimulateCtrlEvent(pHandle, PANEL_DropDCom, EVENT_COMMIT);
  ASSERT_TRUE(pressed);
  ASSERT_TRUE(PumpUntil([&] { return CountOrders(sensor->receivedFrames(), 1) >= 2 && !LinkBusy(); }, 10.0))
      << StatusLine();
  std::vector<int> orders;
  for (const sim::ReceivedFrame& f : sensor->receivedFrames()) orders.push_back(f.order);
  const std::vector<int> expected = {5, 10, 2, 2, 7, 1, 1, 2, 2};
  EXPECT_EQ(orders, expected);
  EXPECT_EQ(StatusLine(), "RAM: parameters written and verified!");
}

// Closing the window in the middle of a wait: every wait on the stack gives up at once and
// nothing more goes on the line.
struct CloseCase {
  const char* name;
  int startButton;  // 0: a Get
  uint16_t closeWhile;
};
const CloseCase kCloseCases[] = {
    {"DuringAGet", PANEL_BTNGet, 2},
    {"DuringTheRunLoop", PANEL_BTNRun, 8},
    {"DuringABlockOfTheVideoLoop", PANEL_BTNVideo, 9},
};

TEST_F(ReplyMatching, ACloseEndsEveryWaitAndSendsNothingMore) {
  sensor->setFault(sim::Fault::Delay, 400);  // every request stays on the line a while
  for (const CloseCase& c : kCloseCases) {
    SCOPED_TRACE(c.name);
    ResetLink();
    sensor->clearReceived();
    const long long writtenAtStart = ComBytesWritten(com);
    long long framesAtClose = -1;
    LoopDriver user([&] {
      if (OrderInFlight() != c.closeWhile) return false;
      framesAtClose = (ComBytesWritten(com) - writtenAtStart) / 36;
      SimulatePanelClose(pHandle);
      return true;
    });
    Click(pHandle, c.startButton);
    EXPECT_FALSE(user.safetyStopUsed());
    EXPECT_EQ(loop_depth, 0);
    EXPECT_TRUE(LinkAborted());
    // The sensor has all that was written before the close, and nothing after it.
    EXPECT_TRUE(PumpUntil([&] { return static_cast<long long>(sensor->receivedFrames().size()) >= framesAtClose; }, 2.0));
    EXPECT_EQ(static_cast<long long>(sensor->receivedFrames().size()), framesAtClose);
    // The port was closed by the close; open it again for the next case.
    ResetLink();
    SetCtrlVal(pHandle, PANEL_DropDCom, 1);
    sensor->setFault(sim::Fault::None);
    SimulateCtrlEvent(pHandle, PANEL_DropDCom, EVENT_COMMIT);
    sensor->setFault(sim::Fault::Delay, 400);
    RunUserInterface();  // takes the pending quit
  }
}

}  // namespace

namespace {

// The tool is busy (a long paint, a loaded machine) from just after a request is written until
// past its timeout, while the sensor answers at once: the reply waits in the driver. The wait
// takes it instead of declaring the sensor late.
TEST_F(ReplyMatching, AReplyThatWaitedWhileTheToolWasBusyIsTakenNotJudgedLate) {
  SetLinkTimeoutScale(0.1);  // 0.15 s
  for (const bool plainReply : {false, true}) {
    SCOPED_TRACE(plainReply ? "firmware text" : "page frame");
    sensor->clearReceived();
    // The reply comes a little later than at once, so that the wait surely handles events
    // (at least every 40 ms) before it; the long work starts there.
    sensor->setFault(sim::Fault::DelayOnce, 60);
    bool busyDuringTheWait = false;
    QTimer::singleShot(0, [&] {
      // Long work inside the wait's event handling: until the sensor has the request and the
      // timeout has passed.
      const double start = Timer();
      busyDuringTheWait = OrderInFlight() != 0;
      while (sensor->receivedFrames().empty() && Timer() - start < 5.0) {
      }
      while (Timer() - start < 2 * ScaledTimeout(TIMEOUT)) {
      }
    });
    Request request{plainReply ? frame::Order::Firmware : frame::Order::ReadRamPage, 1};
    request.matchPage = !plainReply;
    request.rawBytes = plainReply ? 72 : 0;
    const LinkResult result = Exchange(request);
    ASSERT_TRUE(busyDuringTheWait);
    EXPECT_EQ(result, LinkResult::Ok);
    if (!plainReply) {
      EXPECT_EQ(Words(pp), Words(kRam1));
    }
  }
}

}  // namespace
