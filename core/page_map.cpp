/*
 * Copies one parameter page between its 15 payload words and the 34-word block through WordOf, and
 * unpacks the 16 words of a raw-values reply into named fields.
 */
#include "core/page_map.h"

namespace pages {

void PageToPayload(const uint16_t block[kBlockWords], int page, uint16_t payload[kPageWords]) {
  for (int k = 0; k < kPageWords; ++k) payload[k] = block[WordOf(page, k)];
}

void PayloadToPage(const uint16_t payload[kPageWords], int page, uint16_t block[kBlockWords]) {
  for (int k = 0; k < kPageWords; ++k) block[WordOf(page, k)] = payload[k];
}

RawValues DecodeRawValues(const uint16_t w[16]) {
  RawValues v;
  v.ledge = w[0];
  v.redge = w[1];
  v.mvalue = w[2];
  // The low word comes first: w[3] = 5 and w[4] = 1 give 65541.
  v.micrometres = static_cast<int32_t>(w[3] + 65536u * w[4]);
  v.setPoint = w[5];
  v.tolerance = w[6];
  v.edcnt = w[7];
  v.mvstart = w[8];
  v.mvend = w[9];
  v.dynpow = w[10];
  v.anaMax = w[11];
  v.anaMin = w[12];
  v.in0 = w[13];
  v.videoMax = w[14];
  v.trk = w[15];
  return v;
}

}  // namespace pages
