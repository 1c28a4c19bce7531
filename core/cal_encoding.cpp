#include "core/cal_encoding.h"

#include <cmath>

#include "core/scaling.h"

CalEncodeResult EncodeCalibration(double slope, double intercept, uint16_t ccdtype,
                                  uint32_t* slopeValue, uint32_t* offsetValue) {
  // Truncation toward zero, not rounding: an intercept of -54.25 gives 29945.
  const double s = std::trunc(slope * scaling::SlopeMulti(ccdtype));
  const double o = std::trunc(intercept + scaling::kYOffset);
  // A value beyond the 16 bits of the request would reach the sensor cut to its low half,
  // a different line without a word of warning. NaN fails the comparisons as well.
  if (!(s >= 0.0 && s <= kMaxSlopeValue)) return CAL_SLOPE_OUT_OF_RANGE;
  if (!(o >= 0.0 && o <= kMaxOffsetValue)) return CAL_OFFSET_OUT_OF_RANGE;
  if (slopeValue) *slopeValue = static_cast<uint32_t>(s);
  if (offsetValue) *offsetValue = static_cast<uint32_t>(o);
  return CAL_ENCODE_OK;
}
