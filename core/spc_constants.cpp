#include "core/spc_constants.h"

#include <algorithm>
#include <cmath>

namespace spc {

namespace {

// The standard table of control-chart factors (as printed in the usual quality-control texts),
// rows n = 2..25. The values were checked against numerical integration of the normal range
// distribution (d2, and d3 behind D3 and D4) and against the gamma function (c4): they agree
// to the printed digits.
struct Row {
  double a2, d3, d4, d2, a3, b3, b4, c4;
};
constexpr Row kTable[] = {
    /* 2 */ {1.880, 0.000, 3.267, 1.128, 2.659, 0.000, 3.267, 0.7979},
    /* 3 */ {1.023, 0.000, 2.574, 1.693, 1.954, 0.000, 2.568, 0.8862},
    /* 4 */ {0.729, 0.000, 2.282, 2.059, 1.628, 0.000, 2.266, 0.9213},
    /* 5 */ {0.577, 0.000, 2.114, 2.326, 1.427, 0.000, 2.089, 0.9400},
    /* 6 */ {0.483, 0.000, 2.004, 2.534, 1.287, 0.030, 1.970, 0.9515},
    /* 7 */ {0.419, 0.076, 1.924, 2.704, 1.182, 0.118, 1.882, 0.9594},
    /* 8 */ {0.373, 0.136, 1.864, 2.847, 1.099, 0.185, 1.815, 0.9650},
    /* 9 */ {0.337, 0.184, 1.816, 2.970, 1.032, 0.239, 1.761, 0.9693},
    /* 10 */ {0.308, 0.223, 1.777, 3.078, 0.975, 0.284, 1.716, 0.9727},
    /* 11 */ {0.285, 0.256, 1.744, 3.173, 0.927, 0.321, 1.679, 0.9754},
    /* 12 */ {0.266, 0.283, 1.717, 3.258, 0.886, 0.354, 1.646, 0.9776},
    /* 13 */ {0.249, 0.307, 1.693, 3.336, 0.850, 0.382, 1.618, 0.9794},
    /* 14 */ {0.235, 0.328, 1.672, 3.407, 0.817, 0.406, 1.594, 0.9810},
    /* 15 */ {0.223, 0.347, 1.653, 3.472, 0.789, 0.428, 1.572, 0.9823},
    /* 16 */ {0.212, 0.363, 1.637, 3.532, 0.763, 0.448, 1.552, 0.9835},
    /* 17 */ {0.203, 0.378, 1.622, 3.588, 0.739, 0.466, 1.534, 0.9845},
    /* 18 */ {0.194, 0.391, 1.608, 3.640, 0.718, 0.482, 1.518, 0.9854},
    /* 19 */ {0.187, 0.403, 1.597, 3.689, 0.698, 0.497, 1.503, 0.9862},
    /* 20 */ {0.180, 0.415, 1.585, 3.735, 0.680, 0.510, 1.490, 0.9869},
    /* 21 */ {0.173, 0.425, 1.575, 3.778, 0.663, 0.523, 1.477, 0.9876},
    /* 22 */ {0.167, 0.434, 1.566, 3.819, 0.647, 0.534, 1.466, 0.9882},
    /* 23 */ {0.162, 0.443, 1.557, 3.858, 0.633, 0.545, 1.455, 0.9887},
    /* 24 */ {0.157, 0.451, 1.548, 3.895, 0.619, 0.555, 1.445, 0.9892},
    /* 25 */ {0.153, 0.459, 1.541, 3.931, 0.606, 0.565, 1.435, 0.9896},
};
static_assert(sizeof(kTable) / sizeof(kTable[0]) == kRangeTableMax - 1, "rows for n = 2..25");

}  // namespace

RangeConstants RangeConstantsFor(int n) {
  if (n < 2 || n > kRangeTableMax) return {};
  const Row& r = kTable[n - 2];
  return {true, r.a2, r.d3, r.d4, r.d2};
}

double C4Exact(int n) {
  if (n < 2) return 0.0;
  // Through the logarithm of the gamma function: Gamma(n / 2) alone overflows past n = 340,
  // and a minute can hold thousands of replies.
  const double k = static_cast<double>(n);
  return std::sqrt(2.0 / (k - 1.0)) * std::exp(std::lgamma(k / 2.0) - std::lgamma((k - 1.0) / 2.0));
}

StdDevConstants StdDevConstantsFor(int n) {
  if (n < 2) return {};
  if (n <= kRangeTableMax) {
    const Row& r = kTable[n - 2];
    return {true, r.a3, r.b3, r.b4, r.c4};
  }
  const double c4 = C4Exact(n);
  const double spread = 3.0 * std::sqrt(1.0 - c4 * c4) / c4;
  return {true, 3.0 / (c4 * std::sqrt(static_cast<double>(n))), std::max(0.0, 1.0 - spread),
          1.0 + spread, c4};
}

}  // namespace spc
