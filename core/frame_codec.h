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

// Every order the tool sends; the sensor answers each with the same code in its reply.
enum class Order : uint16_t {
  WriteRamPage = 1,     // a parameter page into RAM; sub = page
  ReadRamPage = 2,      // a parameter page from RAM; sub = page
  WriteEepromPage = 3,  // a parameter page into EEPROM; sub = page
  ReadEepromPage = 4,   // a parameter page from EEPROM; sub = page
  LineCheck = 5,        // echo of the first page
  Teach = 6,            // the current measured value becomes the set point
  Firmware = 7,         // 72 bytes of text, not a frame
  RawValues = 8,        // 16 live words
  DataBlock = 9,        // 128 plain bytes; sub = start index, payload word 0 = source
  Hardware = 10,        // identity fields from byte 4 on
  ResetMaxMin = 11,     // the analog output's held extremes
  Calibration = 12,     // sub 0 leave, 1 enter, 2 store slope and offset
  AutoTrack = 13,       // sub 0 stop, 1 auto-power, 2 threshold tracking, 3 store the curve
};
constexpr uint16_t kFirstOrder = 1;
constexpr uint16_t kLastOrder = 13;
constexpr uint16_t Code(Order o) { return static_cast<uint16_t>(o); }
constexpr bool IsKnownOrder(uint16_t code) { return code >= kFirstOrder && code <= kLastOrder; }
// Page reads and writes carry the page in the reply's sub-argument as well.
constexpr bool RepliesWithPage(uint16_t code) { return code >= 1 && code <= 4; }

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

// Where the reply to a request stands among the bytes received since it was sent.
enum class ReplyScan {
  NeedMore,  // no complete reply yet
  Found,     // 36 bytes from `start` are the reply: sync 0x00AA, the order (and page) asked for
  BadSync,   // the first 36 bytes carry the order asked for under another sync word
};
struct ScanResult {
  ReplyScan status;
  int start;  // first byte of the reply (Found, BadSync)
};
// Looks for the reply to order `order` (and, when `sub` >= 0, sub-argument `sub`) in
// `length` received bytes. Stray bytes and frames of other orders in front of it are passed
// over; a reply that carries the order asked for at the very start but a sync word other
// than 0x00AA is reported as BadSync, so the line check can say so.
ScanResult FindReply(const uint8_t* bytes, int length, uint16_t order, int sub);

// The 16-bit word at byte offset i, high byte first.
inline uint16_t WordAt(const uint8_t* bytes, int i) {
  return static_cast<uint16_t>((bytes[i] << 8) | bytes[i + 1]);
}
inline void PutWord(uint8_t* bytes, int i, uint16_t w) {
  bytes[i] = static_cast<uint8_t>(w >> 8);
  bytes[i + 1] = static_cast<uint8_t>(w & 0xFF);
}

}  // namespace frame
