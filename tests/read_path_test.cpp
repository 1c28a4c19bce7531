// The exchange with the sensor through both ways a port can read: QSerialPort (the window) and
// the plain descriptor that sleeps until the line can have carried a reply (the service, whose
// waits sleep in the event loop). The same requests must end the same way on both: replies
// behind noise taken, plain replies of the wrong length refused, late replies waited for,
// silence and a vanished device ended by the timeout, never by a wait that outlasts it.
#include <gtest/gtest.h>

#include <QTimer>
#include <memory>
#include <string>

#include "link/exchange.h"
#include "link/port_setup.h"
#include "platform/headless/headless_ui.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "sim/virtual_sensor.h"
#include "state/globals.h"

namespace {

class ReadPath : public ::testing::TestWithParam<ComReadPath> {
 protected:
  void SetUp() override {
    UseHeadlessUserInterface().Clear();
    ResetLink();
    SetComReadPath(GetParam());
    SetLinkWaitsInEventLoop(GetParam() == ComReadPath::PlainDescriptor);
    sensor = std::make_unique<sim::VirtualSensor>();
    ASSERT_TRUE(sensor->start());
    SetComPortList({sensor->slavePath()});
    com = 1;
    ASSERT_EQ(OpenLine(com), 0) << szStatus;
  }
  void TearDown() override {
    CloseCom(com);
    sensor->stop();
    SetComReadPath(ComReadPath::SerialPort);
    SetLinkWaitsInEventLoop(false);
  }
  // One request as the tool sends it; the seconds it took land in `took`.
  static LinkResult ask(frame::Order order, uint16_t sub, int rawBytes, bool atCount = false) {
    Request r{order};
    r.sub = sub;
    r.rawBytes = rawBytes;
    r.atCount = atCount;
    const double start = Timer();
    const LinkResult result = Exchange(r);
    took = Timer() - start;
    return result;
  }
  static inline double took = 0;
  std::unique_ptr<sim::VirtualSensor> sensor;
};

struct Case {
  const char* name;
  sim::Fault fault;
  int delayMs;
  // A plain reply is too long when more bytes follow its count before the line goes quiet
  // (3 ms). Paced, the bytes after the count come in a piece of their own, 2 ms later, which a
  // loaded machine may hold back past the quiet time in the virtual sensor itself: those cases
  // come in one piece.
  bool paced;
  frame::Order order;
  int rawBytes;  // 0 a frame reply
  LinkResult result;
  int bytes;     // the reply's length as taken
};

const Case kCases[] = {
    {"Frame", sim::Fault::None, 0, true, frame::Order::RawValues, 0, LinkResult::Ok, 36},
    {"FrameBehindNoise", sim::Fault::StrayBytes, 0, true, frame::Order::RawValues, 0,
     LinkResult::Ok, 36},
    {"Block", sim::Fault::None, 0, true, frame::Order::DataBlock, 128, LinkResult::Ok, 128},
    {"BlockTooLong", sim::Fault::LongReply, 0, false, frame::Order::DataBlock, 128,
     LinkResult::WrongLength, 132},
    {"BlockBehindNoise", sim::Fault::StrayBytes, 0, false, frame::Order::DataBlock, 128,
     LinkResult::WrongLength, 131},
    {"FrameShort", sim::Fault::ShortReply, 0, true, frame::Order::RawValues, 0,
     LinkResult::Timeout, -1},
    {"FrameLate", sim::Fault::Delay, 400, true, frame::Order::RawValues, 0, LinkResult::Ok, 36},
    {"BlockLate", sim::Fault::Delay, 400, true, frame::Order::DataBlock, 128, LinkResult::Ok, 128},
    {"Silence", sim::Fault::Silent, 0, true, frame::Order::RawValues, 0, LinkResult::Timeout, -1},
};

TEST_P(ReadPath, EveryRequestEndsAsItsReplyDecides) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    sensor->setFault(c.fault, c.delayMs);
    sensor->setPaced(c.paced);
    const long long passedBefore = BytesPassedOver();
    const LinkResult result = ask(c.order, 0, c.rawBytes);
    EXPECT_EQ(result, c.result);
    if (c.bytes > 0 && c.rawBytes > 0) {
      EXPECT_EQ(nBytesR, c.bytes) << "a plain reply is taken with every byte that came";
    }
    if (c.result == LinkResult::Ok && c.rawBytes == 0) {
      EXPECT_EQ(rx_flag, 1);
    }
    if (c.fault == sim::Fault::StrayBytes && c.rawBytes == 0) {
      EXPECT_GT(BytesPassedOver(), passedBefore) << "the noise in front is counted";
    }
    // A reply is taken when it is whole, not at the timeout; a failed one ends at the timeout.
    if (c.result == LinkResult::Ok) {
      EXPECT_LT(took, TIMEOUT / 2);
    } else if (c.result == LinkResult::Timeout) {
      EXPECT_GE(took, TIMEOUT);
    }
    EXPECT_LT(took, TIMEOUT + 0.5);
    // The line is clean before the next case: a reply still coming is waited out.
    sensor->setFault(sim::Fault::None);
    sensor->setPaced(true);
    ASSERT_EQ(ask(frame::Order::RawValues, 0, 0), LinkResult::Ok) << "the next request";
  }
}

// A block taken at its count leaves what follows it on the line: seen in front of the next
// frame reply and counted, never flushed unseen. (When the tool was held up until those bytes
// had come as well, the block is refused as too long with all of them instead.)
TEST_P(ReadPath, WhatFollowsABlockTakenAtItsCountIsNeverLost) {
  sensor->setFault(sim::Fault::LongReply);
  const LinkResult block = ask(frame::Order::DataBlock, 0, 128, true);
  sensor->setFault(sim::Fault::None);
  const long long passedBefore = BytesPassedOver();
  EXPECT_EQ(ask(frame::Order::RawValues, 0, 0), LinkResult::Ok);
  if (block == LinkResult::Ok) {
    EXPECT_EQ(BytesPassedOver() - passedBefore, 4) << "the four bytes after the block";
  } else {
    EXPECT_EQ(block, LinkResult::WrongLength);
    EXPECT_EQ(BytesPassedOver(), passedBefore);
  }
}

// The sensor answers at once, faster than a 19200-baud line could carry: still taken, and a
// run of requests gets every reply.
TEST_P(ReadPath, AnInstantSensorIsAnsweredToo) {
  sensor->setPaced(false);
  sensor->clearReceived();
  for (int i = 0; i < 20; ++i) ASSERT_EQ(ask(frame::Order::RawValues, 0, 0), LinkResult::Ok) << i;
  EXPECT_EQ(sensor->receivedFrames().size(), 20u);
}

// The polling loop's steady state: paced replies one after the other, each taken whole and at
// once, whether it was complete when the tool woke for it or came in pieces after.
TEST_P(ReadPath, PacedRepliesInARowAreEachTakenWhole) {
  sensor->clearReceived();
  const long long passedBefore = BytesPassedOver();
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(ask(frame::Order::RawValues, 0, 0), LinkResult::Ok) << i;
    EXPECT_LT(took, TIMEOUT / 2) << i;
  }
  EXPECT_EQ(sensor->receivedFrames().size(), 40u);
  EXPECT_EQ(BytesPassedOver(), passedBefore) << "no byte of a reply was left over";
}

// The device goes while a reply is awaited: the port is closed as lost, and the request ends
// with its timeout.
TEST_P(ReadPath, ADeviceThatVanishesMidReplyIsLostAndTheRequestTimesOut) {
  sensor->setFault(sim::Fault::Silent);
  QTimer::singleShot(100, [this] { sensor->stop(); });
  EXPECT_EQ(ask(frame::Order::RawValues, 0, 0), LinkResult::Timeout);
  EXPECT_TRUE(ComPortLost(com));
  EXPECT_LT(took, TIMEOUT + 0.5);
}

INSTANTIATE_TEST_SUITE_P(, ReadPath,
                         ::testing::Values(ComReadPath::SerialPort, ComReadPath::PlainDescriptor),
                         [](const ::testing::TestParamInfo<ComReadPath>& info) {
                           return std::string(info.param == ComReadPath::SerialPort
                                                  ? "SerialPort"
                                                  : "PlainDescriptor");
                         });

// One sensor, one user: a second open of the same device on the plain descriptor is refused
// with the system's reason while the first holds it (root included).
TEST(PlainDescriptor, ASecondOpenOfTheSameDeviceIsRefused) {
  UseHeadlessUserInterface().Clear();
  ResetLink();
  SetComReadPath(ComReadPath::PlainDescriptor);
  sim::VirtualSensor sensor;
  ASSERT_TRUE(sensor.start());
  SetComPortList({sensor.slavePath(), sensor.slavePath()});
  EXPECT_EQ(OpenLine(1), 0) << szStatus;
  EXPECT_LT(OpenComConfig(2, "", 19200, kParityNone, 8, 1, 512, 512), 0);
  EXPECT_FALSE(ComOpenFailureReason().empty());
  CloseCom(1);
  EXPECT_EQ(OpenComConfig(2, "", 19200, kParityNone, 8, 1, 512, 512), 0) << "free again";
  CloseCom(2);
  sensor.stop();
  SetComReadPath(ComReadPath::SerialPort);
}

}  // namespace
