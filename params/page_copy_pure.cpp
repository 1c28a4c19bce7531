#include "params/page_copy.h"

#include "app/globals.h"

namespace {

// Frame word k of a page stands for this parameter word: the first page is words 3-17,
// the second page words 18-28 and 30-33 (29 is never touched).
int wordOf(int page, int k) {
  if (page == 0) return 3 + k;
  return k <= 10 ? 18 + k : 19 + k;
}

}  // namespace

void CopyVarsToPP(int page) {
  for (int k = 0; k < PNUM; ++k) pp[k] = parameter[wordOf(page, k)];
}

void CopyPPtoVars(uint16_t page) {
  for (int k = 0; k < PNUM; ++k) parameter[wordOf(page, k)] = pp[k];
}

void CopyPPtoRAWVars() {
  Ledge = pp[0];
  Redge = pp[1];
  Mvalue = pp[2];
  umValue = static_cast<int32_t>(pp[3] + 65536u * pp[4]);
  parameter[9] = pp[5];
  parameter[10] = pp[6];
  edcnt = pp[7];
  mvstart = pp[8];
  mvend = pp[9];
  dynpow = pp[10];
  anaMax = pp[11];
  anaMin = pp[12];
  in0 = pp[13];
  videoMax = pp[14];
  trk_flag = pp[15];
}
