// Control-chart constants for a subgroup of n values: the standard table for n = 2..25 (A2, D3,
// D4, d2 for mean and range charts; A3, B3, B4, c4 for mean and standard-deviation charts), and
// c4, A3, B3, B4 beyond 25 from their defining formulas. Pure. A size outside the table (or
// below 2) gives `known == false` and zeros.
#pragma once

namespace spc {

// Subgroups up to this size may be charted by their range (the table of d2, D3, D4 ends here).
constexpr int kRangeTableMax = 25;

struct RangeConstants {
  bool known = false;
  double a2 = 0, d3 = 0, d4 = 0, d2 = 0;  // d3 here is the table's D3 (lower range factor)
};
struct StdDevConstants {
  bool known = false;
  double a3 = 0, b3 = 0, b4 = 0, c4 = 0;
};

// For 2 <= n <= 25.
RangeConstants RangeConstantsFor(int n);
// For n >= 2: the table up to 25, the formulas beyond (which the table was rounded from).
StdDevConstants StdDevConstantsFor(int n);
// c4(n) = sqrt(2 / (n - 1)) * Gamma(n / 2) / Gamma((n - 1) / 2), unrounded; 0 for n < 2.
double C4Exact(int n);

}  // namespace spc
