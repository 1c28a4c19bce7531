#include "core/line_fit.h"

#include <cmath>

int LinFit(const double* x, const double* y, int n, double* fitted, double* slope,
           double* intercept, double* mse) {
  if (!x || !y || n < 2) return 0;
  // Sums about the means: the same line as the textbook formula with n·Σx² − (Σx)² in the
  // denominator, without its cancellation for large x.
  double mx = 0.0, my = 0.0;
  for (int i = 0; i < n; ++i) {
    mx += x[i];
    my += y[i];
  }
  mx /= n;
  my /= n;
  double sxx = 0.0, sxy = 0.0;
  for (int i = 0; i < n; ++i) {
    sxx += (x[i] - mx) * (x[i] - mx);
    sxy += (x[i] - mx) * (y[i] - my);
  }
  if (!(sxx > 0.0)) return 0;  // every x the same (or NaN): no line goes through them
  const double b = sxy / sxx;
  const double a = my - b * mx;
  if (!std::isfinite(a) || !std::isfinite(b)) return 0;

  double sq = 0.0;
  for (int i = 0; i < n; ++i) {
    const double f = a + b * x[i];
    if (fitted) fitted[i] = f;
    sq += (y[i] - f) * (y[i] - f);
  }
  if (slope) *slope = b;
  if (intercept) *intercept = a;
  if (mse) *mse = sq / n;
  return 1;
}
