// Slope and offset scaling between the Calib page and the parameter words, the display
// checks of the panel refresh and the threshold line. Pure: no user interface, no port.
#pragma once
#include <cstdint>

namespace scaling {

constexpr int kSlopeMulti = 1024;      // scale of the calibration slope
constexpr int kSlopeMulti512 = 512;    // slope scale of CCD type 104
constexpr int kYOffset = 30000;        // bias of the calibration offset
constexpr int kAdcMax = 1024;          // full scale of the video signal

// Slope scale: 512 for CCD type 104, 1024 for every other line.
int SlopeMulti(uint16_t ccdtype);
// Low 32 bits of trunc(M x shown slope), formed in double precision; a negative product
// becomes its two's complement (which the next display check resets).
uint32_t SlopeWord(float shown, int multi);
// Low 32 bits of trunc(30000 + shown offset), the same way.
uint32_t OffsetWord(float shown);
// What the Calib page shows: slope word / M and offset word - 30000 as a signed number.
float ShownSlope(uint32_t word, int multi);
float ShownOffset(uint32_t word);

// One value of the flat threshold line: 1024 x video threshold (percent) / 100, remainder
// dropped, kept to the 16 bits of a curve point.
uint16_t ThresholdLevel(uint16_t videoThreshold);
// Where the flat threshold line is drawn on a video graph whose y axis ends at `yAxisMax`:
// yAxisMax x percent / 100, remainder dropped. An 8-bit video line (axis 0..256) shows the
// line inside the axis; for a 10-bit line (1024) it equals ThresholdLevel. Drawing only: the
// parameter word and the curve the sensor is given stay in the 1024 scale.
uint16_t ThresholdOnAxis(uint16_t videoThreshold, uint16_t yAxisMax);

// The range checks of every parameter word, in their order, on the 34-word block (slope in
// words 30-31 and offset in 32-33, low half first): a word outside its range is reset. The
// panel refresh, the window's Send, `send` and the Modbus writes all check through this alone.
void ApplyDisplayChecks(uint16_t block[34], uint16_t ccdsubpixel, uint16_t ccdvirtpixel);

}  // namespace scaling
