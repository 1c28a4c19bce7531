/*
 * Keeps a running summary of measured values with Welford's update, then turns its mean and sample
 * spread into Cp and Cpk against set point plus or minus tolerance; add has to be fed the values
 * before the getters or CapabilityOf give anything but zeros.
 */
#include "core/measure_stats.h"

#include <algorithm>
#include <cmath>

namespace stats {

void MeasureStats::add(double value, bool inside) {
  ++m_count;
  if (inside) ++m_inside;
  if (m_count == 1) {
    m_min = m_max = m_mean = value;
    m_m2 = 0.0;
    return;
  }
  m_min = std::min(m_min, value);
  m_max = std::max(m_max, value);
  const double delta = value - m_mean;
  m_mean += delta / static_cast<double>(m_count);
  // Uses the mean before and after its update: for 2 then 4, delta is 2, the mean becomes 3, and
  // m_m2 gains 2 * (4 - 3) = 2, so stdDev is sqrt(2 / 1).
  m_m2 += delta * (value - m_mean);
}

void MeasureStats::reset() { *this = MeasureStats(); }

double MeasureStats::stdDev() const {
  if (m_count < 2) return 0.0;
  return std::sqrt(m_m2 / static_cast<double>(m_count - 1));
}

double MeasureStats::insideShare() const {
  return m_count == 0 ? 0.0 : static_cast<double>(m_inside) / static_cast<double>(m_count);
}

Capability CapabilityOf(const MeasureStats& s, double setPoint, double tolerance) {
  Capability c;
  const double sigma = s.stdDev();
  if (s.count() < 2 || !(sigma > 0.0)) return c;
  const double lower = setPoint - tolerance;
  const double upper = setPoint + tolerance;
  c.valid = true;
  c.cp = (upper - lower) / (6.0 * sigma);
  c.cpk = std::min(upper - s.mean(), s.mean() - lower) / (3.0 * sigma);
  return c;
}

}  // namespace stats
