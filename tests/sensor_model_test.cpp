// The virtual sensor's firmware on a fake clock: every answer is asked of the model directly
// with the sensor time as an argument, so the moving object and the timed procedures are
// stepped instead of waited for. The line itself (faults, pacing, garbage, reopened ports)
// is tested over the pseudo-terminal in sensor_line_test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/frame_codec.h"
#include "sim/sensor_model.h"
#include "sim/virtual_sensor.h"

namespace {

using Words = std::vector<uint16_t>;

// Fixture holding one model and a fake clock: tests move `now` forward and ask again, so timed
// behaviour is stepped, not waited for, and each model keeps its pages and procedure state between
// asks.
class SensorModel : public ::testing::Test {
 protected:
  // Replaces the model with a fresh one built from the named scenario's identity, so pages and
  // procedure state start over; `procedureSeconds` sets how long the timed procedures run (0.15
  // gives 150 ms).
  void use(const std::string& scenario, double procedureSeconds = 3.0) {
    model.reset(new sim::SensorModel(sim::VirtualSensor::scenarioIdentity(scenario),
                                     procedureSeconds));
  }
  void SetUp() override { use("default"); }

  // The reply to one request at the fake clock's time.
  sim::Reply ask(uint16_t order, uint16_t sub, const uint16_t* payload = nullptr) {
    // The payload stays all zero unless one is given; a given payload is copied whole, so callers
    // pass arrays of 15 words.
    frame::Request rq{frame::kRequestSync, order, sub, {}};
    if (payload) std::memcpy(rq.payload, payload, sizeof rq.payload);
    sim::Reply reply;
    // Known order codes must give a reply; the last test shows unknown codes make `handle` return
    // false.
    EXPECT_TRUE(model->handle(rq, now, reply)) << "order " << order;
    return reply;
  }
  Words payloadOf(const sim::Reply& r) {
    EXPECT_EQ(r.length, frame::kFrameBytes);
    Words w;
    // The three header words (sync, order, sub) fill bytes 0 to 5, so payload word k sits at byte
    // 6 + 2k; word 14 ends at byte 35, the last of the 36-byte frame.
    for (int k = 0; k < 15; ++k) w.push_back(frame::WordAt(r.bytes, 6 + 2 * k));
    return w;
  }
  // Order 8 decodes into 16 values, read by index in the tests: edges 0 and 1, measured value 2,
  // micrometres 3 and 4, set point 5, tolerance 6, edge count 7, held extremes 11 and 12,
  // procedure state 15.
  Words raw() {
    const sim::Reply r = ask(8, 0);
    EXPECT_EQ(r.length, frame::kFrameBytes);
    uint16_t pp[16] = {};
    EXPECT_EQ(frame::DecodeReply(r.bytes, pp), 1);
    return Words(pp, pp + 16);
  }
  Words curve(uint16_t source) {
    Words out;
    // Order 9 with sub as the start point returns 128 bytes of 64 words with no frame header, so
    // words are read from byte 0; four blocks make the 256 points, and payload word 0 picks the
    // source.
    for (uint16_t start : {0, 64, 128, 192}) {
      const uint16_t p[15] = {source};
      const sim::Reply r = ask(9, start, p);
      EXPECT_EQ(r.length, 128) << "block " << start;
      EXPECT_FALSE(r.isFrame);
      for (int j = 0; j < 64; ++j) out.push_back(frame::WordAt(r.bytes, 2 * j));
    }
    return out;
  }
  static Words page(const uint16_t* words) { return Words(words, words + 15); }
  void freeze(bool frozen) { model->setObjectFrozen(frozen, now); }

  std::unique_ptr<sim::SensorModel> model;
  double now = 0.0;  // sensor time in seconds
};

TEST_F(SensorModel, RamAndEepromPagesAreKeptApart) {
  uint16_t ram0[15], ee0[15], ram1[15];
  for (int k = 0; k < 15; ++k) {
    ram0[k] = static_cast<uint16_t>(100 + k);
    ee0[k] = static_cast<uint16_t>(200 + k);
    ram1[k] = static_cast<uint16_t>(300 + k);
  }
  // Read before any write, so the check at the end shows that RAM writes did not reach EEPROM.
  const Words ee1Before = page(model->eeprom(1));
  // The write replies echo the page as the sensor now holds it.
  EXPECT_EQ(payloadOf(ask(1, 0, ram0)), page(ram0));
  EXPECT_EQ(payloadOf(ask(3, 0, ee0)), page(ee0));
  ask(1, 1, ram1);

  sim::Reply r = ask(2, 0);
  EXPECT_EQ(frame::WordAt(r.bytes, 2), 2);
  EXPECT_EQ(payloadOf(r), page(ram0));
  r = ask(4, 0);
  EXPECT_EQ(frame::WordAt(r.bytes, 2), 4);
  EXPECT_EQ(payloadOf(r), page(ee0));
  r = ask(2, 1);
  EXPECT_EQ(frame::WordAt(r.bytes, 4), 1);
  EXPECT_EQ(payloadOf(r), page(ram1));
  // A RAM write leaves the EEPROM's second page alone.
  EXPECT_EQ(payloadOf(ask(4, 1)), ee1Before);
}

TEST_F(SensorModel, RawValuesFollowTheMeasuringModeAndEdgeWindow) {
  freeze(true);
  uint16_t* first = model->ram(0);
  const uint16_t* second = model->ram(1);
  first[6] = 444;  // set point
  first[7] = 33;   // tolerance
  struct Case { uint16_t mode; const char* what; };
  // The mode in RAM word 3 picks the measured value, in the order of `expected` below: left edge,
  // right edge, their distance, their midpoint.
  for (const Case& c : {Case{0, "left edge"}, Case{1, "right edge"}, Case{2, "distance"}, Case{3, "centre"}}) {
    SCOPED_TRACE(c.what);
    first[3] = c.mode;
    const Words w = raw();
    const uint16_t L = w[0], R = w[1], mv = w[2];
    // RAM words 4 and 5 bound the edge window.
    EXPECT_GE(L, first[4]);
    EXPECT_LE(R, first[5]);
    EXPECT_LT(L, R);
    EXPECT_EQ(w[7], 2);  // both edges found
    EXPECT_EQ(w[5], 444);
    EXPECT_EQ(w[6], 33);
    const uint16_t expected[] = {L, R, static_cast<uint16_t>(R - L), static_cast<uint16_t>((L + R) / 2)};
    EXPECT_EQ(mv, expected[c.mode]);
    // Micrometres by the slope and offset of the second page (scale 1024 for CCD 1).
    const int32_t um = static_cast<int32_t>(w[3] | (w[4] << 16));
    EXPECT_EQ(um, static_cast<int32_t>(mv * static_cast<double>(second[11]) / 1024 + second[13] - 30000));
  }
  // A window that ends between the edges finds the left edge only.
  const Words before = raw();
  first[3] = 2;
  // Putting the window's end midway between the edges leaves the right edge outside it.
  first[5] = static_cast<uint16_t>((before[0] + before[1]) / 2);
  const Words w = raw();
  EXPECT_EQ(w[7], 1);
  EXPECT_EQ(w[0], before[0]);
  EXPECT_EQ(w[2], 0) << "no distance from one edge";
  EXPECT_GT(w[8], w[9]) << "lit at the window's start, shaded at its end";
}

TEST_F(SensorModel, FrozenObjectStandsStillAndTheClockMovesItOtherwise) {
  freeze(true);
  const Words a = raw();
  now += 5.0;
  EXPECT_EQ(raw(), a) << "a frozen object gives repeatable values";
  freeze(false);
  now += 1.0;
  const Words b = raw();
  EXPECT_NE(b[2], a[2]) << "one second of drift moves the measured value";
}

TEST_F(SensorModel, HeldExtremesSpanTheValuesUntilResetAndTeachTakesTheMeasuredValue) {
  // Values taken at two frozen moments one second apart must differ, so the held maximum and
  // minimum can be told apart.
  freeze(true);
  const uint16_t a = raw()[2];
  freeze(false);
  now += 1.0;
  freeze(true);
  Words w = raw();
  const uint16_t b = w[2];
  ASSERT_NE(a, b);
  EXPECT_EQ(w[11], std::max(a, b));
  EXPECT_EQ(w[12], std::min(a, b));

  // Order 11 resets the held extremes to the present value b.
  ask(11, 0);
  w = raw();
  EXPECT_EQ(w[11], b) << "the reset forgot the older extremes";
  EXPECT_EQ(w[12], b);

  // Order 6 teaches: the measured value goes to RAM word 6, the set point, and comes back in
  // payload word 6.
  EXPECT_EQ(payloadOf(ask(6, 0))[6], b);
  EXPECT_EQ(model->ram(0)[6], b);
}

TEST_F(SensorModel, DataBlocksAreExactly128BytesWithTheShadowInTheLine) {
  freeze(true);
  const Words w = raw();
  const Words line = curve(0);
  ASSERT_EQ(line.size(), 256u);
  // CCD 1 with firmware 220 reports its video in 8 bits; 1024 positions over 256 points.
  const int inShadow = (w[0] + w[1]) / 2 / 4, lit = (w[1] / 4 + 255) / 2 + 4;
  EXPECT_LE(*std::max_element(line.begin(), line.end()), 255);
  EXPECT_LT(line[inShadow], 40);
  EXPECT_GT(line[lit], 150);

  uint16_t stored[256];
  model->thresholdCurve(stored);
  // Source 1 returns the stored threshold curve instead of the live line.
  EXPECT_EQ(curve(1), Words(stored, stored + 256));
}

TEST_F(SensorModel, OneBlockSeriesComesFromOneCapturedLine) {
  // Block 0 captures the line; the later blocks of the series come from that capture even
  // when the object has moved meanwhile. A twin asked without the pause shows the line.
  sim::SensorModel twin(model->identity(), 3.0);
  const uint16_t p[15] = {0};
  frame::Request rq{frame::kRequestSync, 9, 0, {}};
  sim::Reply twinBlock;
  twin.handle(rq, 0.0, twinBlock);
  rq.sub = 64;
  twin.handle(rq, 0.0, twinBlock);

  // Block 0 at time 0 captures; block 64 two seconds later must still match the twin's capture at
  // time 0.
  ask(9, 0, p);
  now += 2.0;
  const sim::Reply later = ask(9, 64, p);
  EXPECT_EQ(0, std::memcmp(later.bytes, twinBlock.bytes, 128));

  // A new series captures anew.
  ask(9, 0, p);
  const sim::Reply fresh = ask(9, 64, p);
  EXPECT_NE(0, std::memcmp(fresh.bytes, twinBlock.bytes, 128));
}

TEST_F(SensorModel, VideoScaleFollowsTypeAndFirmware) {
  struct Case { const char* scenario; bool eightBit; };
  for (const Case& c : {Case{"default", true}, Case{"ccd2-res750", false}, Case{"ccd2-res250", true},
                        Case{"ccd3", false}, Case{"ccd104", true}, Case{"ccd101", false}}) {
    SCOPED_TRACE(c.scenario);
    use(c.scenario);
    const Words line = curve(0);
    // The line stays at or under 255 exactly when the scenario reports 8-bit video.
    EXPECT_EQ(*std::max_element(line.begin(), line.end()) <= 255, c.eightBit);
  }
}

TEST_F(SensorModel, HardwareInfoBytesPerScenario) {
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
    ASSERT_TRUE(sim::VirtualSensor::hasScenario(c.scenario));
    use(c.scenario);
    const sim::Reply r = ask(10, 0);
    ASSERT_EQ(r.length, frame::kFrameBytes);
    const uint8_t* b = r.bytes;
    // Bytes 6 and 16 are not checked; every other word up to byte 20 is compared per scenario.
    EXPECT_EQ(frame::WordAt(b, 0), 0x00AA);
    EXPECT_EQ(frame::WordAt(b, 2), 10);
    EXPECT_EQ(frame::WordAt(b, 4), c.ccdtype);
    EXPECT_EQ(frame::WordAt(b, 8), c.resolution);
    EXPECT_EQ(frame::WordAt(b, 10), c.pcbtype);
    EXPECT_EQ(frame::WordAt(b, 12), c.virt);
    EXPECT_EQ(frame::WordAt(b, 14), c.sub);
    EXPECT_EQ(frame::WordAt(b, 18), c.pixE);
    EXPECT_EQ(frame::WordAt(b, 20), c.softversion);
  }
}

TEST_F(SensorModel, FirmwareTextInBothForms) {
  sim::Reply r = ask(7, 0);
  ASSERT_EQ(r.length, 72);
  // The default form is a zero-terminated byte string.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes)), model->identity().firmwareText);

  use("board0-wordtext");
  r = ask(7, 0);
  ASSERT_EQ(r.length, 72);
  std::string words;
  // The word form carries one character per word in its low byte and ends at the first zero word
  // or after 36 words.
  for (int k = 0; k < 36 && frame::WordAt(r.bytes, 2 * k); ++k) {
    EXPECT_EQ(r.bytes[2 * k], 0) << "high byte of word " << k;
    words += static_cast<char>(r.bytes[2 * k + 1]);
  }
  EXPECT_EQ(words, model->identity().firmwareText);

  use("fw-text72");
  r = ask(7, 0);
  ASSERT_EQ(r.length, 72);
  // A 72-character text fills the reply, so it has no terminator.
  EXPECT_EQ(std::count(r.bytes, r.bytes + 72, 0), 0) << "a full 72-character text has no zero byte";
}

TEST_F(SensorModel, CalibrationTakesSlopeAndOffsetIntoRam) {
  // Sub 1 enters calibration mode, sub 2 sets slope and offset, sub 0 leaves.
  ask(12, 1);
  EXPECT_TRUE(model->inCalibrationMode());
  freeze(true);
  Words w = raw();
  EXPECT_EQ(w[2], w[1] - w[0]) << "calibration mode reports the distance";

  // Payload words 1 and 2 become the slope in RAM page 1 word 11 and the offset in word 13; words
  // 12 and 14 are cleared.
  const uint16_t p[15] = {0, 34052, 29945};
  const Words reply = payloadOf(ask(12, 2, p));
  EXPECT_EQ(reply[0], 34052);
  EXPECT_EQ(reply[1], 29945);
  const uint16_t* page1 = model->ram(1);
  EXPECT_EQ(page1[11], 34052);
  EXPECT_EQ(page1[12], 0);
  EXPECT_EQ(page1[13], 29945);
  EXPECT_EQ(page1[14], 0);
  w = raw();
  // Offset 29945 less 30000 gives the -55: micrometres = measured value * 34052 / 1024 - 55.
  EXPECT_EQ(static_cast<int32_t>(w[3] | (w[4] << 16)), static_cast<int32_t>(w[2] * 34052.0 / 1024 - 55));

  ask(12, 0);
  EXPECT_FALSE(model->inCalibrationMode());
}

TEST_F(SensorModel, TrackingProceduresReportThemselvesAndEndOnTime) {
  use("ccd3", 0.15);  // 10-bit video, procedures of 150 ms
  // Order 13 starts procedures: sub 1 auto-power, sub 2 tracking, sub 3 stores the threshold, sub
  // 0 stops; raw word 15 reports the one running.
  ask(13, 1);
  EXPECT_EQ(raw()[15], 1);
  now += 0.1;
  EXPECT_EQ(raw()[15], 1) << "auto-power still running";
  // At 0.2 s the 0.15 s auto-power has ended, and raw word 10 shows the power it settled on.
  now += 0.1;
  const Words w = raw();
  EXPECT_EQ(w[15], 0);
  EXPECT_EQ(w[10], model->ram(0)[0]) << "the final power is the laser power in use";
  EXPECT_NE(model->ram(0)[0], 500);

  ask(13, 2);
  EXPECT_EQ(raw()[15], 2);
  ask(13, 0);
  EXPECT_EQ(raw()[15], 0) << "stopped";

  // Storing the threshold derives it from the present line: about half the lit level.
  ask(13, 3);
  const Words stored = curve(1);
  // Twice the stored threshold must be within 60 of 0.88 times the level in raw word 14.
  EXPECT_NEAR(stored[0] * 2.0, raw()[14] * 0.88, 60.0);
  // A forced procedure stays running even after 10 s, far past the 0.15 s limit.
  model->forceTracking(2, now);
  now += 10.0;
  EXPECT_EQ(raw()[15], 2) << "a forced procedure has no end of its own";
}

TEST_F(SensorModel, UnknownOrderCodesAreNoRequest) {
  // Order codes 0 and 14 sit just outside the range 1 to 13 used above; 0x63 and 0xFFFF are
  // further off.
  for (uint16_t order : {0, 14, 0x63, 0xFFFF}) {
    frame::Request rq{frame::kRequestSync, order, 0, {}};
    sim::Reply reply;
    EXPECT_FALSE(model->handle(rq, now, reply)) << "order " << order;
  }
}

}  // namespace
