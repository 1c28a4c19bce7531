// The virtual sensor over its pseudo-terminal, spoken to with plain POSIX reads and writes
// as a client at the other end of the serial line would.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/frame_codec.h"
#include "sim/virtual_sensor.h"

namespace {

using Bytes = std::vector<uint8_t>;

class SimLine : public ::testing::Test {
 protected:
  // Builds an unpaced sensor (only PacedRepliesArriveWhole turns pacing on) and opens its slave
  // end. The reset destroys any sensor a test started before, so scenario-switching tests close fd
  // first. A failed ASSERT here only returns from this helper, and the test body still runs.
  void startSensor(const std::string& scenario = "default", int procedureMs = 3000) {
    sim::Options o;
    o.scenario = scenario;
    o.paced = false;
    o.procedureMs = procedureMs;
    sensor.reset(new sim::VirtualSensor(o));
    ASSERT_TRUE(sensor->start());
    openSlave();
  }
  void SetUp() override { startSensor(); }
  void TearDown() override {
    if (fd >= 0) ::close(fd);
  }
  void openSlave() {
    // O_NONBLOCK keeps a read from ever waiting, because readUpTo does its waiting in poll.
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    fd = ::open(sensor->slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << sensor->slavePath();
  }

  // A partial write fails here, so every request either reaches the sensor whole or stops the
  // test.
  void send(const Bytes& bytes) { ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
  // A null payload sends zeros. Otherwise memcpy reads all kPayloadWords words, so a given array
  // must hold at least that many; curve passes fifteen words with only the first set.
  static Bytes request(uint16_t order, uint16_t sub, const uint16_t* payload = nullptr) {
    uint16_t words[frame::kPayloadWords] = {};
    if (payload) std::memcpy(words, payload, sizeof words);
    Bytes b(frame::kFrameBytes);
    frame::EncodeRequest(b.data(), order, sub, words);
    return b;
  }
  // Reads until `count` bytes have come or `ms` have passed; returns what came.
  Bytes readUpTo(size_t count, int ms = 1000) {
    Bytes got;
    // A fixed deadline, with the remaining time recomputed on each pass, bounds the total wait by
    // ms however many small reads arrive.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < count) {
      const int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                           end - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p{fd, POLLIN, 0};
      // A poll timeout or error ends the read with what has come so far.
      if (::poll(&p, 1, left) <= 0) break;
      uint8_t buf[256];
      // It reads no more than the bytes still missing, so anything beyond count stays in the
      // terminal for the next call. That is what lets exchange detect trailing bytes.
      const ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - got.size()));
      // A read of zero or less, such as EAGAIN after a spurious wakeup, adds nothing, and the loop
      // polls again until the deadline.
      if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    return got;
  }
  // A reply of exactly `count` bytes, and nothing after it.
  Bytes exchange(const Bytes& req, size_t count) {
    send(req);
    // A short reply is only EXPECTed, so the test goes on with whatever came.
    Bytes got = readUpTo(count);
    EXPECT_EQ(got.size(), count);
    // A 10 ms wait for one more byte: any byte past count fails the test as an over-long reply.
    EXPECT_TRUE(readUpTo(1, 10).empty()) << "bytes after the reply";
    return got;
  }
  std::vector<uint16_t> raw() {
    // Order 8 returns one 36-byte frame, decoded into the 16 words that the tests index as
    // w[0]..w[15].
    Bytes b = exchange(request(8, 0), 36);
    uint16_t pp[16] = {};
    frame::DecodeReply(b.data(), pp);
    return std::vector<uint16_t>(pp, pp + 16);
  }
  std::vector<uint16_t> curve(uint16_t source) {
    std::vector<uint16_t> out;
    // The line comes in four 128-byte blocks of 64 words each, requested at start points 0, 64,
    // 128 and 192, which gives 256 words in all. Payload word 0 selects the source: 0 is the video
    // line and 1 is the stored threshold curve.
    for (uint16_t start : {0, 64, 128, 192}) {
      uint16_t p[15] = {source};
      Bytes b = exchange(request(9, start, p), 128);
      // The j + 1 bound drops an odd trailing byte of a short block instead of reading past it.
      for (size_t j = 0; j + 1 < b.size(); j += 2) out.push_back(frame::WordAt(b.data(), (int)j));
    }
    return out;
  }
  static std::vector<uint16_t> payloadOf(const Bytes& reply) {
    std::vector<uint16_t> w;
    // The payload begins at byte 6, after the sync, order and sub words at offsets 0, 2 and 4.
    // Fifteen words then end exactly at byte 36.
    for (int k = 0; k < 15; ++k) w.push_back(frame::WordAt(reply.data(), 6 + 2 * k));
    return w;
  }

  std::unique_ptr<sim::VirtualSensor> sensor;
  // A value of -1 means no descriptor is open, and TearDown closes only a valid one.
  int fd = -1;
};

TEST_F(SimLine, EchoReturnsThePayloadUnderTheReplySync) {
  uint16_t p[15];
  // Every word differs, so a shifted or swapped word breaks equality. For example, k = 14 gives
  // 0x0E0E + 0x55 = 0x0E63.
  for (int k = 0; k < 15; ++k) p[k] = (uint16_t)(0x0101 * k + 0x55);
  Bytes req = request(5, 0, p);
  Bytes expected = req;
  // Byte 1 is the low byte of the big-endian sync word, so the echo is the request byte for byte,
  // with only its sync turned into 0x00AA.
  expected[1] = 0xAA;
  EXPECT_EQ(exchange(req, 36), expected);
  ASSERT_EQ(sensor->receivedFrames().size(), 1u);
  EXPECT_EQ(sensor->receivedFrames()[0].order, 5);
  EXPECT_EQ(sensor->receivedFrames()[0].payload[14], p[14]);
}

TEST_F(SimLine, RamAndEepromPagesAreKeptApart) {
  uint16_t ram0[15], ee0[15], ram1[15];
  for (int k = 0; k < 15; ++k) {
    ram0[k] = (uint16_t)(100 + k);
    ee0[k] = (uint16_t)(200 + k);
    ram1[k] = (uint16_t)(300 + k);
  }
  uint16_t ee1Before[15];
  // Taken before any write, so the last check can prove that the RAM write to page 1 did not reach
  // EEPROM page 1.
  sensor->eepromPage(1, ee1Before);
  // The write replies echo the page as the sensor now holds it.
  EXPECT_EQ(payloadOf(exchange(request(1, 0, ram0), 36)), std::vector<uint16_t>(ram0, ram0 + 15));
  EXPECT_EQ(payloadOf(exchange(request(3, 0, ee0), 36)), std::vector<uint16_t>(ee0, ee0 + 15));
  exchange(request(1, 1, ram1), 36);

  Bytes r = exchange(request(2, 0), 36);
  // Offset 2 carries the order code and offset 4 the page (sub) number.
  EXPECT_EQ(frame::WordAt(r.data(), 2), 2);
  EXPECT_EQ(payloadOf(r), std::vector<uint16_t>(ram0, ram0 + 15));
  r = exchange(request(4, 0), 36);
  EXPECT_EQ(frame::WordAt(r.data(), 2), 4);
  EXPECT_EQ(payloadOf(r), std::vector<uint16_t>(ee0, ee0 + 15));
  r = exchange(request(2, 1), 36);
  EXPECT_EQ(frame::WordAt(r.data(), 4), 1);
  EXPECT_EQ(payloadOf(r), std::vector<uint16_t>(ram1, ram1 + 15));
  // A RAM write leaves the EEPROM's second page alone.
  EXPECT_EQ(payloadOf(exchange(request(4, 1), 36)), std::vector<uint16_t>(ee1Before, ee1Before + 15));
}

TEST_F(SimLine, RawValuesFollowTheMeasuringModeAndEdgeWindow) {
  // Freezing the object keeps the edges still, so consecutive raw() calls measure the same line.
  sensor->setObjectFrozen(true);
  uint16_t page[15], page1[15];
  sensor->ramPage(0, page);
  sensor->ramPage(1, page1);
  page[6] = 444;  // set point
  page[7] = 33;   // tolerance
  struct Case { uint16_t mode; const char* what; };
  for (const Case& c : {Case{0, "left edge"}, Case{1, "right edge"}, Case{2, "distance"}, Case{3, "centre"}}) {
    SCOPED_TRACE(c.what);
    page[3] = c.mode;
    sensor->setRamPage(0, page);
    const std::vector<uint16_t> w = raw();
    const uint16_t L = w[0], R = w[1], mv = w[2];
    EXPECT_GE(L, page[4]);
    EXPECT_LE(R, page[5]);
    EXPECT_LT(L, R);
    EXPECT_EQ(w[7], 2);  // both edges found
    EXPECT_EQ(w[5], 444);
    EXPECT_EQ(w[6], 33);
    // Indexed by mode. For example, edges L = 400 and R = 600 give 400, 600, a distance of 200 and
    // a centre of 500.
    const uint16_t expected[] = {L, R, (uint16_t)(R - L), (uint16_t)((L + R) / 2)};
    EXPECT_EQ(mv, expected[c.mode]);
    // Micrometres by the slope and offset of the second page (scale 1024 for CCD 1).
    const int32_t um = (int32_t)(w[3] | (w[4] << 16));
    EXPECT_EQ(um, (int32_t)(mv * (double)page1[11] / 1024 + page1[13] - 30000));
  }
  // A window that ends between the edges finds the left edge only.
  const std::vector<uint16_t> before = raw();
  page[3] = 2;
  // Ending the window midway between the edges leaves the right edge outside it.
  page[5] = (uint16_t)((before[0] + before[1]) / 2);
  sensor->setRamPage(0, page);
  const std::vector<uint16_t> w = raw();
  EXPECT_EQ(w[7], 1);
  EXPECT_EQ(w[0], before[0]);
  EXPECT_EQ(w[2], 0) << "no distance from one edge";
  EXPECT_GT(w[8], w[9]) << "lit at the window's start, shaded at its end";
}

TEST_F(SimLine, HeldExtremesResetAndTeachTakesTheMeasuredValue) {
  sensor->setObjectFrozen(true);
  std::vector<uint16_t> w = raw();
  EXPECT_EQ(w[11], w[2]);
  EXPECT_EQ(w[12], w[2]);
  // Order 11 resets the held extremes (words 11 and 12).
  exchange(request(11, 0), 36);
  sensor->setObjectFrozen(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the object move
  sensor->setObjectFrozen(true);
  w = raw();
  EXPECT_EQ(w[11], w[2]) << "the reset forgot the older extremes";
  EXPECT_EQ(w[12], w[2]);

  // Order 6 teaches: the set point, word 6 of RAM page 0, takes the value measured now. Both the
  // reply and the stored page are checked.
  Bytes r = exchange(request(6, 0), 36);
  EXPECT_EQ(payloadOf(r)[6], w[2]);
  uint16_t page[15];
  sensor->ramPage(0, page);
  EXPECT_EQ(page[6], w[2]);
}

TEST_F(SimLine, DataBlocksAreExactly128BytesWithTheShadowInTheLine) {
  sensor->setObjectFrozen(true);
  const std::vector<uint16_t> w = raw();
  const std::vector<uint16_t> line = curve(0);
  ASSERT_EQ(line.size(), 256u);
  // CCD 1 with firmware 220 reports its video in 8 bits; 1024 positions over 256 points.
  const int inShadow = (w[0] + w[1]) / 2 / 4, lit = (w[1] / 4 + 255) / 2 + 4;
  EXPECT_LE(*std::max_element(line.begin(), line.end()), 255);
  EXPECT_LT(line[inShadow], 40);
  EXPECT_GT(line[lit], 150);

  uint16_t stored[256];
  sensor->thresholdCurve(stored);
  // Source 1 must return the stored threshold curve word for word.
  EXPECT_EQ(curve(1), std::vector<uint16_t>(stored, stored + 256));
}

TEST_F(SimLine, VideoScaleFollowsTypeAndFirmware) {
  struct Case { const char* scenario; bool eightBit; };
  for (const Case& c : {Case{"default", true}, Case{"ccd2-res750", false}, Case{"ccd2-res250", true},
                        Case{"ccd3", false}, Case{"ccd104", true}, Case{"ccd101", false}}) {
    SCOPED_TRACE(c.scenario);
    ::close(fd);
    startSensor(c.scenario);
    const std::vector<uint16_t> line = curve(0);
    // A maximum of 255 or less marks 8-bit video, so each 10-bit case needs at least one point
    // above 255.
    EXPECT_EQ(*std::max_element(line.begin(), line.end()) <= 255, c.eightBit);
  }
}

TEST_F(SimLine, HardwareInfoBytesPerScenario) {
  struct Case {
    const char* scenario;
    uint16_t ccdtype, resolution, pcbtype, virt, sub, pixE, softversion;
  };
  const Case cases[] = {
      {"default", 1, 350, 100, 1024, 1024, 1024, 220},
      {"ccd2-res750", 2, 750, 100, 1024, 1024, 1024, 220},
      {"ccd103", 103, 350, 100, 1024, 2400, 300, 220},
      {"ccd104", 104, 350, 100, 1536, 1536, 1536, 220},
      {"virt2048", 1, 350, 100, 2048, 2048, 1024, 220},
      {"virt1000", 1, 350, 100, 1000, 1000, 1024, 220},
      {"board0-wordtext", 1, 350, 0, 1024, 1024, 1024, 220},
      {"board1-digital", 1, 350, 1, 1024, 1024, 1024, 220},
      {"fw1001", 1, 350, 100, 1024, 1024, 1024, 1001},
      {"ccd102-fw221", 102, 350, 100, 768, 768, 768, 221},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    // The scenario name is asserted first, so the table can only name scenarios that exist.
    ASSERT_TRUE(sim::VirtualSensor::hasScenario(c.scenario));
    ::close(fd);
    startSensor(c.scenario);
    // Order 10 returns hardware words at fixed byte offsets. Offsets 6 and 16 are not checked.
    const Bytes b = exchange(request(10, 0), 36);
    EXPECT_EQ(frame::WordAt(b.data(), 0), 0x00AA);
    EXPECT_EQ(frame::WordAt(b.data(), 2), 10);
    EXPECT_EQ(frame::WordAt(b.data(), 4), c.ccdtype);
    EXPECT_EQ(frame::WordAt(b.data(), 8), c.resolution);
    EXPECT_EQ(frame::WordAt(b.data(), 10), c.pcbtype);
    EXPECT_EQ(frame::WordAt(b.data(), 12), c.virt);
    EXPECT_EQ(frame::WordAt(b.data(), 14), c.sub);
    EXPECT_EQ(frame::WordAt(b.data(), 18), c.pixE);
    EXPECT_EQ(frame::WordAt(b.data(), 20), c.softversion);
  }
}

TEST_F(SimLine, FirmwareTextInBothForms) {
  Bytes b = exchange(request(7, 0), 72);
  // The plain form is read as text up to its first zero byte.
  const std::string plain(reinterpret_cast<const char*>(b.data()));
  EXPECT_EQ(plain, sensor->identity().firmwareText);

  ::close(fd);
  startSensor("board0-wordtext");
  b = exchange(request(7, 0), 72);
  std::string words;
  // In the word form each character sits in the low byte of a word whose high byte is zero. The
  // loop stops at the first zero word or after 36 words.
  for (int k = 0; k < 36 && frame::WordAt(b.data(), 2 * k); ++k) {
    EXPECT_EQ(b[2 * k], 0) << "high byte of word " << k;
    words += (char)b[2 * k + 1];
  }
  EXPECT_EQ(words, sensor->identity().firmwareText);

  ::close(fd);
  startSensor("fw-text72");
  b = exchange(request(7, 0), 72);
  EXPECT_EQ(std::count(b.begin(), b.end(), 0), 0) << "a full 72-character text has no zero byte";
}

TEST_F(SimLine, FaultsShapeTheReplies) {
  struct Case { sim::Fault fault; uint16_t order; size_t length; uint16_t sync; };
  // A length of 0 expects no reply at all, and a sync of 0 skips the sync check. A short reply to
  // order 9 is 127 of the 128 bytes.
  const Case cases[] = {
      {sim::Fault::Silent, 5, 0, 0},
      {sim::Fault::WrongSync, 5, 36, 0x0055},
      {sim::Fault::ShortReply, 5, 35, 0x00AA},
      {sim::Fault::ShortReply, 9, 127, 0},
      {sim::Fault::LongReply, 5, 40, 0x00AA},
      {sim::Fault::StrayBytes, 5, 39, 0x7EFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sim::faultName(c.fault) + std::string(" order ") + std::to_string(c.order));
    sensor->setFault(c.fault);
    send(request(c.order, 0));
    const Bytes got = c.length ? readUpTo(c.length) : Bytes();
    EXPECT_EQ(got.size(), c.length);
    // Silence gets 100 ms to show stray bytes, while replies of known length only get 10 ms.
    EXPECT_TRUE(readUpTo(1, c.length ? 10 : 100).empty()) << "more bytes than expected";
    if (c.sync) {
      EXPECT_EQ(frame::WordAt(got.data(), 0), c.sync);
    }
  }
  // A dropped reply loses one answer only.
  sensor->setFault(sim::Fault::DropReply);
  send(request(5, 0));
  EXPECT_TRUE(readUpTo(1, 100).empty());
  // The full 36-byte reply to the next request proves that only one answer was dropped.
  exchange(request(5, 0), 36);
  // Silence still logs what came in.
  sensor->clearReceived();
  sensor->setFault(sim::Fault::Silent);
  send(request(8, 0));
  EXPECT_TRUE(readUpTo(1, 100).empty());
  EXPECT_EQ(sensor->receivedFrames().size(), 1u);
}

TEST_F(SimLine, GarbageAndReopenedPortsDoNotUpsetTheSensor) {
  // Stray bytes, a false start (00 55 with an unknown order code), then a real request.
  Bytes junk = {0xFF, 0x13, 0x00, 0x55, 0x00, 0x63, 0x00};
  Bytes req = request(5, 0);
  junk.insert(junk.end(), req.begin(), req.end());
  exchange(junk, 36);
  ASSERT_EQ(sensor->receivedFrames().size(), 1u);

  // Half a request, then the client goes away and comes back.
  send(Bytes(req.begin(), req.begin() + 10));
  ::close(fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  openSlave();
  // An exact 36-byte reply here shows that the leftover half frame did not merge with the new
  // request.
  exchange(request(10, 0), 36);
  ::close(fd);
  openSlave();
  exchange(request(5, 0), 36);
}

TEST_F(SimLine, PacedRepliesArriveWhole) {
  sensor->setPaced(true);
  // With pacing on, all 128 bytes must still arrive within readUpTo's default second.
  const Bytes b = exchange(request(9, 0), 128);
  EXPECT_EQ(b.size(), 128u);
}

TEST_F(SimLine, CalibrationTakesSlopeAndOffsetIntoRam) {
  // Order 12 with sub 1 enters calibration mode, and sub 0 (further down) leaves it.
  exchange(request(12, 1), 36);
  EXPECT_TRUE(sensor->inCalibrationMode());
  sensor->setObjectFrozen(true);
  std::vector<uint16_t> w = raw();
  EXPECT_EQ(w[2], w[1] - w[0]) << "calibration mode reports the distance";

  const uint16_t p[15] = {0, 34052, 29945};
  // Sub 2 writes payload words 1 and 2 into words 11 and 13 of RAM page 1 and zeroes words 12 and
  // 14.
  const Bytes r = exchange(request(12, 2, p), 36);
  EXPECT_EQ(payloadOf(r)[0], 34052);
  EXPECT_EQ(payloadOf(r)[1], 29945);
  uint16_t page1[15];
  sensor->ramPage(1, page1);
  EXPECT_EQ(page1[11], 34052);
  EXPECT_EQ(page1[12], 0);
  EXPECT_EQ(page1[13], 29945);
  EXPECT_EQ(page1[14], 0);
  w = raw();
  // The offset 29945 minus 30000 gives -55. For example, w[2] = 200 gives 200 * 34052 / 1024 - 55
  // = 6595.78, truncated to 6595.
  EXPECT_EQ((int32_t)(w[3] | (w[4] << 16)), (int32_t)(w[2] * 34052.0 / 1024 - 55));

  exchange(request(12, 0), 36);
  EXPECT_FALSE(sensor->inCalibrationMode());
}

TEST_F(SimLine, TrackingProceduresReportThemselvesAndEnd) {
  ::close(fd);
  // Procedures of 150 ms let the 250 ms sleep outlast one.
  startSensor("ccd3", 150);  // 10-bit video, procedures of 150 ms
  exchange(request(13, 1), 36);
  // Word 15 reports the running procedure: 1 right after sub 1, and 0 once it has ended.
  EXPECT_EQ(raw()[15], 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  const std::vector<uint16_t> w = raw();
  EXPECT_EQ(w[15], 0);
  uint16_t page[15];
  sensor->ramPage(0, page);
  // The power word 10 must equal word 0 of RAM page 0, and that word must have moved away from
  // 500.
  EXPECT_EQ(w[10], page[0]) << "the final power is the laser power in use";
  EXPECT_NE(page[0], 500);

  exchange(request(13, 2), 36);
  EXPECT_EQ(raw()[15], 2);
  exchange(request(13, 0), 36);
  EXPECT_EQ(raw()[15], 0) << "stopped";

  // Storing the threshold derives it from the present line: about half the lit level.
  exchange(request(13, 3), 36);
  const std::vector<uint16_t> stored = curve(1);
  EXPECT_NEAR(stored[0] * 2.0, raw()[14] * 0.88, 60.0);
  // Sets the state directly on the sensor, without the serial line, and word 15 must follow.
  sensor->setTrackingState(2);
  EXPECT_EQ(raw()[15], 2);
}

}  // namespace
