// Any 36 bytes taken off the line as a reply frame. Properties: the decode fills exactly the
// words the order code says (a raw-values reply 16 from byte 4, any other 15 from byte 6 with
// word 15 left alone), encoding the decoded words again gives back the very same bytes, and
// the raw-values decode into the live values touches only its own variables.
#include <cstdint>
#include <cstring>

#include "app/globals.h"
#include "fuzz/fuzz_check.h"
#include "link/frame_codec.h"
#include "params/page_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    // The live values: micrometres join words 3 and 4 (low half first), set point and
    // tolerance go to parameter words 9 and 10, and no other parameter word changes.
    uint16_t before[34];
    for (int i = 0; i < 34; ++i) parameter[i] = before[i] = static_cast<uint16_t>(0x5A00 + i);
    std::memcpy(pp, words, sizeof words);
    CopyPPtoRAWVars();
    FUZZ_CHECK(static_cast<uint32_t>(umValue) == (words[3] | (static_cast<uint32_t>(words[4]) << 16)));
    FUZZ_CHECK(Ledge == words[0] && Redge == words[1] && Mvalue == words[2]);
    FUZZ_CHECK(parameter[9] == words[5] && parameter[10] == words[6]);
    FUZZ_CHECK(trk_flag == words[15]);
    for (int i = 0; i < 34; ++i)
      if (i != 9 && i != 10) FUZZ_CHECK(parameter[i] == before[i]);
  }
  return 0;
}
