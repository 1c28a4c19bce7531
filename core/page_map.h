// Where the words of the two parameter pages stand in the 34-word parameter block, and what
// the 16 words of a raw-values reply mean. Pure: no user interface, no port, no shared state.
#pragma once
#include <cstdint>

namespace pages {

constexpr int kBlockWords = 34;  // 0 sync, 1 order, 2 sub, 3-17 first page, 18-33 second
constexpr int kPageWords = 15;

// The block word that payload word k (0..14) of `page` stands for: the first page is words
// 3-17, the second words 18-28 and 30-33 (29 is on no page).
constexpr int WordOf(int page, int k) { return page == 0 ? 3 + k : (k <= 10 ? 18 + k : 19 + k); }

// Page 0 = first page, any other = second page.
void PageToPayload(const uint16_t block[kBlockWords], int page, uint16_t payload[kPageWords]);
void PayloadToPage(const uint16_t payload[kPageWords], int page, uint16_t block[kBlockWords]);

// The live values of a raw-values reply.
struct RawValues {
  uint16_t ledge, redge, mvalue;
  int32_t micrometres;  // words 3 (low) and 4 (high)
  uint16_t setPoint, tolerance;
  uint16_t edcnt, mvstart, mvend, dynpow, anaMax, anaMin, in0, videoMax, trk;
};
RawValues DecodeRawValues(const uint16_t words[16]);

}  // namespace pages
