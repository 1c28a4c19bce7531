/*
 * Builds and reads 36-byte frames, putting and reading each 16-bit word through PutWord and
 * WordAt. Requests and ordinary replies share one layout (sync, order, sub, 15 words), so
 * EncodeRequest only supplies the request sync. Raw-values replies have no sub-argument and carry
 * 16 words from byte 4 instead. FindReply locates a reply among the received bytes.
 */
#include "core/frame_codec.h"

namespace frame {

void EncodeRequest(uint8_t out[kFrameBytes], uint16_t order, uint16_t sub,
                   const uint16_t payload[kPayloadWords]) {
  EncodeReply(out, kRequestSync, order, sub, payload);
}

Request DecodeRequest(const uint8_t in[kFrameBytes]) {
  Request r{};
  r.sync = WordAt(in, 0);
  r.order = WordAt(in, 2);
  r.sub = WordAt(in, 4);
  for (int k = 0; k < kPayloadWords; ++k) r.payload[k] = WordAt(in, 6 + 2 * k);
  return r;
}

void EncodeReply(uint8_t out[kFrameBytes], uint16_t sync, uint16_t order, uint16_t sub,
                 const uint16_t payload[kPayloadWords]) {
  PutWord(out, 0, sync);
  PutWord(out, 2, order);
  PutWord(out, 4, sub);
  for (int k = 0; k < kPayloadWords; ++k) PutWord(out, 6 + 2 * k, payload[k]);
}

void EncodeRawReply(uint8_t out[kFrameBytes], uint16_t sync, const uint16_t words[16]) {
  PutWord(out, 0, sync);
  PutWord(out, 2, kRawValuesOrder);
  for (int k = 0; k < 16; ++k) PutWord(out, 4 + 2 * k, words[k]);
}

// Only the order word picks the layout; the sync word is not checked here.
int DecodeReply(const uint8_t in[kFrameBytes], uint16_t pp[16]) {
  if (WordAt(in, 2) == kRawValuesOrder) {
    for (int k = 0; k < 16; ++k) pp[k] = WordAt(in, 4 + 2 * k);
    return 1;
  }
  for (int k = 0; k < kPayloadWords; ++k) pp[k] = WordAt(in, 6 + 2 * k);
  return 0;
}

ScanResult FindReply(const uint8_t* bytes, int length, uint16_t order, int sub) {
  // Runs before scanning: a frame at byte 0 with the wanted order (and page, unless sub is -1) but
  // another sync word is BadSync, not passed over.
  if (length >= kFrameBytes && WordAt(bytes, 2) == order && WordAt(bytes, 0) != kReplySync &&
      (sub < 0 || WordAt(bytes, 4) == sub))
    return {ReplyScan::BadSync, 0};
  for (int i = 0; i + 1 < length; ++i) {
    if (bytes[i] != 0x00 || bytes[i + 1] != (kReplySync & 0xFF)) continue;
    // A sync word: the order (and page) decide whether this is the reply or noise.
    if (length - i < 6) break;
    if (WordAt(bytes, i + 2) != order || (sub >= 0 && WordAt(bytes, i + 4) != sub)) continue;
    if (length - i < kFrameBytes) break;
    return {ReplyScan::Found, i};
  }
  return {ReplyScan::NeedMore, 0};
}

}  // namespace frame
