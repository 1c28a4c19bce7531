// What the virtual sensor's CCD line sees: one object whose shadow drifts slowly across the
// light band, a bright laser line with a dark dip where the shadow lies, and a little noise.
// Pure functions of time and settings, so a frozen object gives repeatable values.
#pragma once
#include <cstdint>

namespace sim {

constexpr int kVideoPoints = 256;
constexpr double kNominalPower = 500.0;  // laser power at which the line peaks near 800 of 1023
constexpr double kGoodPower = 540.0;     // where auto-power settles (peak about 85 % of 1023)

// The object's left and right edge, in positions of a line with `range` positions.
struct Shadow {
  double left;
  double right;
};
Shadow shadowAt(double seconds, double range);

// Brightness of the free light band at video point i, 10-bit scale, for a laser power.
double bandBrightness(int i, double power);

// The 10-bit video line: point i lies at position i * range / 256 of a line with `range`
// positions (the virtual pixels); `shadow` is given in the same positions. `ripple` is
// the amplitude of the disturbance that dies away while threshold tracking settles;
// `noiseSeed` picks the noise pattern (same seed, same line).
void videoLine(const Shadow& shadow, double range, double power, double ripple,
               uint32_t noiseSeed, uint16_t out[kVideoPoints]);

// Small deterministic noise in [-1, 1].
double noise(uint32_t a, uint32_t b);

}  // namespace sim
