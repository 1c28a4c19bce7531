// Data blocks, from both ends of the line. The first 36 bytes are a request as the virtual
// sensor takes it off its line; the next 128 bytes (zero-padded) are a block as the tool
// takes it off its line.
// Properties, sensor side: an order code it does not know is no request; every reply fits
// its buffer, a block request is answered with exactly 128 bytes whose 64 big-endian words
// are the curve points from the start index on (0 past the curve's end), and a frame reply
// carries the reply sync word and the order code.
// Properties, tool side: the block decodes into 64 words, high byte first, and encoding those
// words gives back the 128 bytes.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_check.h"
#include "core/frame_codec.h"
#include "sim/sensor_model.h"
#include "sim/virtual_sensor.h"

namespace {

constexpr int kBlockWords = 64;
constexpr int kBlockBytes = 2 * kBlockWords;

void checkSensor(const uint8_t request[frame::kFrameBytes]) {
  // A fresh sensor each time, so an input gives the same answer however often it is run.
  sim::SensorModel model(sim::VirtualSensor::scenarioIdentity("default"), 3.0);
  model.setObjectFrozen(true, 0.0);
  const frame::Request rq = frame::DecodeRequest(request);
  sim::Reply reply;
  const bool known = model.handle(rq, 1.0, reply);
  FUZZ_CHECK(known == (rq.order >= 1 && rq.order <= 13));
  if (!known) return;
  FUZZ_CHECK(reply.length > 0 && reply.length <= sim::kMaxReplyBytes);
  if (rq.order == 9) {
    FUZZ_CHECK(reply.length == kBlockBytes && !reply.isFrame);
    if (rq.payload[0] != 0) {  // the stored threshold curve: known without the line
      uint16_t curve[sim::kVideoPoints];
      model.thresholdCurve(curve);
      for (int j = 0; j < kBlockWords; ++j) {
        const int idx = rq.sub + j;
        FUZZ_CHECK(frame::WordAt(reply.bytes, 2 * j) == (idx < sim::kVideoPoints ? curve[idx] : 0));
      }
    }
  } else if (reply.isFrame) {
    FUZZ_CHECK(reply.length == frame::kFrameBytes);
    FUZZ_CHECK(frame::WordAt(reply.bytes, 0) == frame::kReplySync);
    FUZZ_CHECK(frame::WordAt(reply.bytes, 2) == rq.order);
  } else {
    FUZZ_CHECK(rq.order == 7 && reply.length == 72);  // the firmware text
  }
}

void checkTool(const uint8_t block[kBlockBytes]) {
  uint16_t words[kBlockWords];
  for (int j = 0; j < kBlockWords; ++j) words[j] = frame::WordAt(block, 2 * j);
  for (int j = 0; j < kBlockWords; ++j)
    FUZZ_CHECK(words[j] == (block[2 * j] << 8 | block[2 * j + 1]));
  uint8_t again[kBlockBytes];
  for (int j = 0; j < kBlockWords; ++j) frame::PutWord(again, 2 * j, words[j]);
  FUZZ_CHECK(std::memcmp(again, block, kBlockBytes) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t input[frame::kFrameBytes + kBlockBytes] = {};
  std::memcpy(input, data, size < sizeof input ? size : sizeof input);
  checkSensor(input);
  checkTool(input + frame::kFrameBytes);
  return 0;
}
