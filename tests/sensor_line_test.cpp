// The virtual sensor over its pseudo-terminal, spoken to with plain POSIX reads and writes
// as a client at the other end of the serial line would: whole replies, faults, pacing,
// garbage and reopened ports. What the sensor answers is tested on a fake clock in
// sensor_model_test.
//
// Nothing here waits a fixed time for silence: after the request under test a line check
// with a marker payload goes out, and its echo, which the sensor sends only after it is done
// with every earlier request, ends the wait. Any byte too many or too few shows up as a
// misplaced echo.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/frame_codec.h"
#include "sim/virtual_sensor.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kReplyWaitMs = 5000;  // only a broken sensor takes this long

// Polls `done` until it is true or `ms` have passed; true when done.
bool WaitFor(const std::function<bool()>& done, int ms = kReplyWaitMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class SensorLine : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Options o;
    o.paced = false;
    sensor.reset(new sim::VirtualSensor(o));
    ASSERT_TRUE(sensor->start());
    openSlave();
  }
  void TearDown() override {
    if (fd >= 0) ::close(fd);
  }
  void openSlave() {
    fd = ::open(sensor->slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << sensor->slavePath();
  }

  void send(const Bytes& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  static Bytes request(uint16_t order, uint16_t sub, const uint16_t* payload = nullptr) {
    uint16_t words[frame::kPayloadWords] = {};
    if (payload) std::memcpy(words, payload, sizeof words);
    Bytes b(frame::kFrameBytes);
    frame::EncodeRequest(b.data(), order, sub, words);
    return b;
  }
  // Reads until `count` bytes have come (or a generous time has passed); returns what came.
  Bytes read(size_t count) {
    Bytes got;
    const auto end = Clock::now() + std::chrono::milliseconds(kReplyWaitMs);
    while (got.size() < count) {
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      if (left <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) break;
      uint8_t buf[256];
      const ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - got.size()));
      if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    return got;
  }
  // A line check whose echo marks the end of everything the sensor sent before it.
  static Bytes marker() {
    uint16_t p[15];
    for (int k = 0; k < 15; ++k) p[k] = static_cast<uint16_t>(0xA5C3 ^ (k * 0x0101));
    Bytes echo = request(5, 0x77, p);
    echo[1] = 0xAA;
    return echo;
  }
  // Sends the marker and expects exactly `count` bytes before its echo; returns them.
  Bytes upToMarker(size_t count) {
    Bytes m = marker();
    m[1] = 0x55;
    send(m);
    const Bytes got = read(count + frame::kFrameBytes);
    EXPECT_EQ(got.size(), count + frame::kFrameBytes) << "reply bytes and the marker's echo";
    if (got.size() < frame::kFrameBytes) return got;
    const Bytes tail(got.end() - frame::kFrameBytes, got.end());
    EXPECT_EQ(tail, marker()) << "the reply was not " << count << " bytes";
    return Bytes(got.begin(), got.end() - frame::kFrameBytes);
  }
  // A request, then exactly `count` bytes of reply and nothing else.
  Bytes exchange(const Bytes& req, size_t count) {
    send(req);
    return upToMarker(count);
  }
  // Waits until the sensor has logged `n` requests: it has then also read the fault in force
  // for the last of them.
  void waitLogged(size_t n) {
    ASSERT_TRUE(WaitFor([&] { return sensor->receivedFrames().size() >= n; }))
        << "the sensor logged " << sensor->receivedFrames().size() << " of " << n;
  }

  std::unique_ptr<sim::VirtualSensor> sensor;
  int fd = -1;
};

TEST_F(SensorLine, EchoReturnsThePayloadUnderTheReplySyncAndIsLogged) {
  uint16_t p[15];
  for (int k = 0; k < 15; ++k) p[k] = static_cast<uint16_t>(0x0101 * k + 0x55);
  Bytes req = request(5, 0, p);
  Bytes expected = req;
  expected[1] = 0xAA;
  EXPECT_EQ(exchange(req, 36), expected);
  const auto frames = sensor->receivedFrames();
  ASSERT_EQ(frames.size(), 2u);  // the echo and the marker
  EXPECT_EQ(frames[0].order, 5);
  EXPECT_EQ(frames[0].payload[14], p[14]);
}

TEST_F(SensorLine, EveryReplyKindArrivesWholeAndAlone) {
  struct Case { const char* what; uint16_t order, sub; size_t length; };
  const Case cases[] = {
      {"raw values", 8, 0, 36},     {"page read", 2, 1, 36},  {"hardware information", 10, 0, 36},
      {"firmware text", 7, 0, 72},  {"data block", 9, 192, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exchange(request(c.order, c.sub), c.length);
  }
}

TEST_F(SensorLine, FaultsShapeTheReplies) {
  struct Case { const char* name; sim::Fault fault; uint16_t order; size_t length; uint16_t sync; };
  const Case cases[] = {
      {"silent", sim::Fault::Silent, 5, 0, 0},
      {"dropped", sim::Fault::DropReply, 5, 0, 0},
      {"wrong_sync", sim::Fault::WrongSync, 5, 36, 0x0055},
      {"short_frame", sim::Fault::ShortReply, 5, 35, 0x00AA},
      {"short_block", sim::Fault::ShortReply, 9, 127, 0},
      {"long_frame", sim::Fault::LongReply, 5, 40, 0x00AA},
      {"stray_bytes", sim::Fault::StrayBytes, 5, 39, 0x7EFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sensor->clearReceived();
    sensor->setFault(c.fault);
    send(request(c.order, 0));
    waitLogged(1);
    sensor->setFault(sim::Fault::None);
    const Bytes got = upToMarker(c.length);
    if (c.sync && got.size() >= 2) {
      EXPECT_EQ(frame::WordAt(got.data(), 0), c.sync);
    }
  }
  // A dropped reply loses one answer only.
  sensor->setFault(sim::Fault::DropReply);
  send(request(5, 0));
  upToMarker(0);
  exchange(request(5, 0), 36);
  // Silence still logs what came in.
  sensor->clearReceived();
  sensor->setFault(sim::Fault::Silent);
  send(request(8, 0));
  waitLogged(1);
  EXPECT_EQ(sensor->receivedFrames()[0].order, 8);
}

TEST_F(SensorLine, GarbageAndReopenedPortsDoNotUpsetTheSensor) {
  // Stray bytes, a false start (00 55 with an unknown order code), then a real request.
  Bytes junk = {0xFF, 0x13, 0x00, 0x55, 0x00, 0x63, 0x00};
  Bytes req = request(5, 0);
  junk.insert(junk.end(), req.begin(), req.end());
  exchange(junk, 36);
  ASSERT_EQ(sensor->receivedFrames().size(), 2u) << "the request and the marker, no garbage";

  // Half a request, then the client goes away and comes back: the half is forgotten, and
  // the next request is answered as itself.
  send(Bytes(req.begin(), req.begin() + 10));
  const int hangUps = sensor->hangUpsSeen();
  ::close(fd);
  fd = -1;
  ASSERT_TRUE(WaitFor([&] { return sensor->hangUpsSeen() > hangUps; }));
  openSlave();
  const Bytes info = exchange(request(10, 0), 36);
  ASSERT_EQ(info.size(), 36u);
  EXPECT_EQ(frame::WordAt(info.data(), 2), 10);
  ::close(fd);
  openSlave();
  exchange(request(5, 0), 36);
}

TEST_F(SensorLine, PacedRepliesArriveWhole) {
  sensor->setPaced(true);
  exchange(request(9, 0), 128);
}

}  // namespace
