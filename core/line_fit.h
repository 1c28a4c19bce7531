// Least-squares straight line y = slope * x + intercept through n points. Pure: no user
// interface, no port.
#pragma once

// Fits the line; `fitted` (n values, may be nullptr) receives the line's value at each x and
// `mse` (may be nullptr) the mean squared error. Returns 1 on success and 0 when the line is
// undefined: fewer than two points, all x the same, or a result that is not finite. On 0
// the outputs are left untouched.
int LinFit(const double* x, const double* y, int n, double* fitted, double* slope,
           double* intercept, double* mse);
