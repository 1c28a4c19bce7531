// Frame codec of the sensor line: 36-byte frames, every 16-bit value high byte first.
// Pure functions, no Qt and no shared state, so the tool and the virtual sensor share them.
#pragma once
#include <cstdint>

namespace frame {

constexpr int kPayloadWords = 15;               // words of one parameter page, PNUM
constexpr int kFrameBytes = 2 * kPayloadWords + 6;  // 36
constexpr uint16_t kRequestSync = 0x0055;
constexpr uint16_t kReplySync = 0x00AA;
constexpr uint16_t kRawValuesOrder = 8;

// Request: sync 0x0055, order code, sub-argument, 15 payload words.
void EncodeRequest(uint8_t out[kFrameBytes], uint16_t order, uint16_t sub,
                   const uint16_t payload[kPayloadWords]);

// Any 36-byte frame seen as a request: the words at bytes 0, 2, 4 and the 15 payload words.
struct Request {
  uint16_t sync;
  uint16_t order;
  uint16_t sub;
  uint16_t payload[kPayloadWords];
};
Request DecodeRequest(const uint8_t in[kFrameBytes]);

// Ordinary reply: sync, order code, sub-argument, 15 payload words.
void EncodeReply(uint8_t out[kFrameBytes], uint16_t sync, uint16_t order, uint16_t sub,
                 const uint16_t payload[kPayloadWords]);
// Raw-values reply: sync, order code 8, then 16 payload words from byte 4 on.
void EncodeRawReply(uint8_t out[kFrameBytes], uint16_t sync, const uint16_t words[16]);

// Decodes a reply into pp: order code 8 fills pp[0..15] from byte 4 and returns 1;
// any other code fills pp[0..14] from byte 6, leaves pp[15] alone and returns 0.
int DecodeReply(const uint8_t in[kFrameBytes], uint16_t pp[16]);

// The 16-bit word at byte offset i, high byte first.
inline uint16_t WordAt(const uint8_t* bytes, int i) {
  return static_cast<uint16_t>((bytes[i] << 8) | bytes[i + 1]);
}
inline void PutWord(uint8_t* bytes, int i, uint16_t w) {
  bytes[i] = static_cast<uint8_t>(w >> 8);
  bytes[i + 1] = static_cast<uint8_t>(w & 0xFF);
}

}  // namespace frame
