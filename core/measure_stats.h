// Statistics of the measured value over a run: count, extremes, mean, standard deviation,
// share inside set point +/- tolerance, and the capability indices Cp and Cpk against those
// limits. Pure: no user interface, no port, no allocation.
#pragma once
#include <cstdint>

namespace stats {

// One running summary. Mean and spread are kept with Welford's update, so a long run of
// large, nearly equal values loses no precision (no sum of squares is ever formed).
class MeasureStats {
 public:
  // Adds one measured value and whether it lay inside the limits in force at that moment.
  void add(double value, bool inside);
  // Forgets every value.
  void reset();

  long long count() const { return m_count; }
  double min() const { return m_min; }    // 0 while empty
  double max() const { return m_max; }    // 0 while empty
  double mean() const { return m_mean; }  // 0 while empty
  // Sample standard deviation (n - 1); 0 for fewer than two values.
  double stdDev() const;
  // Share of the values inside their limits, 0 to 1; 0 while empty.
  double insideShare() const;

 private:
  long long m_count = 0;
  long long m_inside = 0;
  double m_mean = 0.0;
  double m_m2 = 0.0;  // sum of squared deviations from the running mean
  double m_min = 0.0;
  double m_max = 0.0;
};

// Process capability against the limits set point - tolerance and set point + tolerance.
struct Capability {
  bool valid = false;  // false without spread (fewer than two values, or all equal)
  double cp = 0.0;     // (upper - lower) / (6 sigma)
  double cpk = 0.0;    // distance of the mean to the nearer limit / (3 sigma); negative outside
};
Capability CapabilityOf(const MeasureStats& s, double setPoint, double tolerance);

// Whether a measured value lies inside set point +/- tolerance (limits included).
inline bool InsideTolerance(double value, double setPoint, double tolerance) {
  return value >= setPoint - tolerance && value <= setPoint + tolerance;
}

}  // namespace stats
