/*
 * Moves the two parameter pages between the parameter block and the frame payload pp through
 * core/page_map.h, and copies decoded raw values into the live-value globals.
 */
#include "params/page_copy.h"

#include "core/page_map.h"
#include "state/globals.h"

void CopyVarsToPP(int page) { pages::PageToPayload(parameter, page, pp); }

void CopyPPtoVars(uint16_t page) { pages::PayloadToPage(pp, page, parameter); }

void CopyPPtoRAWVars() { CopyRawValuesToVars(pages::DecodeRawValues(pp)); }

void CopyRawValuesToVars(const pages::RawValues& v) {
  Ledge = v.ledge;
  Redge = v.redge;
  Mvalue = v.mvalue;
  umValue = v.micrometres;
  // Set point and tolerance go into parameter words 9 and 10, not into globals of their own.
  parameter[9] = v.setPoint;
  parameter[10] = v.tolerance;
  edcnt = v.edcnt;
  mvstart = v.mvstart;
  mvend = v.mvend;
  dynpow = v.dynpow;
  anaMax = v.anaMax;
  anaMin = v.anaMin;
  in0 = v.in0;
  videoMax = v.videoMax;
  trk_flag = v.trk;
}
