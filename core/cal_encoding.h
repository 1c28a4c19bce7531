// A fitted calibration line in the form the sensor keeps it: slope value = slope × M and
// offset value = intercept + 30000, each truncated toward zero (M = 512 for CCD type 104,
// 1024 otherwise). Pure: no user interface, no port.
#pragma once
#include <cstdint>

// Highest values the panel binding accepts; above them it resets the word as invalid
// (slope to 1024, offset to 30000), so a line needing more cannot be kept.
constexpr uint32_t kMaxSlopeValue = 65534;
constexpr uint32_t kMaxOffsetValue = 60000;

enum CalEncodeResult {
  CAL_ENCODE_OK = 0,
  CAL_SLOPE_OUT_OF_RANGE,   // slope × M below 0, above 65534, or not a number
  CAL_OFFSET_OUT_OF_RANGE,  // intercept + 30000 below 0, above 60000, or not a number
};

// Encodes a fitted line into the two values the sensor takes; both fit the 16 bits of a
// request when the result is CAL_ENCODE_OK. On a refusal nothing is written.
CalEncodeResult EncodeCalibration(double slope, double intercept, uint16_t ccdtype,
                                  uint32_t* slopeValue, uint32_t* offsetValue);
