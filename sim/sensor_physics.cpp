#include "sim/sensor_physics.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDarkLevel = 60.0;  // light scattered into the shadow
}  // namespace

Shadow shadowAt(double seconds, double range) {
  // The centre swings between 30 % and 70 % of the line in 16 s; the width breathes by
  // 15 % around a fifth of the line over 41 s, so distance and centre both move.
  const double centre = range * (0.5 + 0.2 * std::sin(2.0 * kPi * seconds / 16.0));
  const double width = range * 0.2 * (1.0 + 0.15 * std::sin(2.0 * kPi * seconds / 41.0));
  return Shadow{centre - width / 2.0, centre + width / 2.0};
}

double bandBrightness(int i, double power) {
  // The laser band is a little brighter in the middle than at the ends of the line.
  const double u = (i + 0.5) / kVideoPoints;
  const double profile = 0.88 + 0.12 * std::sin(kPi * u);
  return 800.0 * (power / kNominalPower) * profile;
}

double noise(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return (h & 0xFFFF) / 32767.5 - 1.0;
}

void videoLine(const Shadow& shadow, double range, double power, double ripple,
               uint32_t noiseSeed, uint16_t out[kVideoPoints]) {
  const double step = range / kVideoPoints;
  const double soft = std::max(step, 1.0);  // edge blur: about one video point
  for (int i = 0; i < kVideoPoints; ++i) {
    const double x = i * step;
    const double bright = bandBrightness(i, power);
    // 0 outside the shadow, 1 inside, with a linear ramp over `soft` at each edge.
    const double inL = std::clamp((x - shadow.left) / soft + 0.5, 0.0, 1.0);
    const double inR = std::clamp((shadow.right - x) / soft + 0.5, 0.0, 1.0);
    const double dark = std::min(inL, inR);
    double v = bright + (std::min(kDarkLevel, bright) - bright) * dark;
    v += ripple * std::sin(2.0 * kPi * i / 32.0);
    v += 6.0 * noise(noiseSeed, static_cast<uint32_t>(i));
    out[i] = static_cast<uint16_t>(std::clamp(std::lround(v), 0L, 1023L));
  }
}

}  // namespace sim
