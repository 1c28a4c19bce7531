// Any 36 bytes taken off the line as a reply frame. Properties: the decode fills exactly the
// words the order code says (a raw-values reply 16 from byte 4, any other 15 from byte 6 with
// word 15 left alone), encoding the decoded words again gives back the very same bytes, and
// the raw-values decode into the live values touches only its own variables. The whole input
// is also what came on the line since a request went out: the reply finder only ever names
// 36 bytes that carry the order (and page) asked for, under sync 0x00AA unless it says BadSync.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "core/frame_codec.h"
#include "core/page_map.h"

namespace {

void checkFinder(const uint8_t* data, int length) {
  if (length < 2) return;
  const uint16_t order = static_cast<uint16_t>(data[0] % (frame::kLastOrder + 1));
  const int sub = data[1] % 3 - 1;  // -1: any page
  const frame::ScanResult r = frame::FindReply(data + 2, length - 2, order, sub);
  if (r.status == frame::ReplyScan::NeedMore) return;
  FUZZ_CHECK(r.start >= 0 && r.start + frame::kFrameBytes <= length - 2);
  const uint8_t* reply = data + 2 + r.start;
  FUZZ_CHECK(frame::WordAt(reply, 2) == order);
  FUZZ_CHECK(sub < 0 || frame::WordAt(reply, 4) == sub);
  FUZZ_CHECK((frame::WordAt(reply, 0) == frame::kReplySync) == (r.status == frame::ReplyScan::Found));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkFinder(data, size > 4096 ? 4096 : static_cast<int>(size));
  if (size < static_cast<size_t>(frame::kFrameBytes)) return 0;
  const uint8_t* in = data;

  constexpr uint16_t kUntouched = 0xC0DE;
  uint16_t words[16];
  for (uint16_t& w : words) w = kUntouched;
  const int raw = frame::DecodeReply(in, words);
  const uint16_t sync = frame::WordAt(in, 0), order = frame::WordAt(in, 2);
  FUZZ_CHECK(raw == (order == frame::kRawValuesOrder ? 1 : 0));

  uint8_t again[frame::kFrameBytes];
  if (raw) {
    frame::EncodeRawReply(again, sync, words);
  } else {
    FUZZ_CHECK(words[15] == kUntouched);
    frame::EncodeReply(again, sync, order, frame::WordAt(in, 4), words);
  }
  FUZZ_CHECK(std::memcmp(again, in, frame::kFrameBytes) == 0);

  // The same bytes seen as a request (what the virtual sensor decodes) round-trip too.
  const frame::Request rq = frame::DecodeRequest(in);
  frame::EncodeReply(again, rq.sync, rq.order, rq.sub, rq.payload);
  FUZZ_CHECK(std::memcmp(again, in, frame::kFrameBytes) == 0);

  if (raw) {
    // The live values: micrometres join words 3 and 4 (low half first); every other value is
    // the word at its place.
    const pages::RawValues v = pages::DecodeRawValues(words);
    FUZZ_CHECK(static_cast<uint32_t>(v.micrometres) == (words[3] | (static_cast<uint32_t>(words[4]) << 16)));
    FUZZ_CHECK(v.ledge == words[0] && v.redge == words[1] && v.mvalue == words[2]);
    FUZZ_CHECK(v.setPoint == words[5] && v.tolerance == words[6]);
    FUZZ_CHECK(v.trk == words[15]);
  }
  return 0;
}
