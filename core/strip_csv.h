// The strip chart's history as CSV: one line per kept sample, oldest first. Pure: no user
// interface, no port.
#pragma once
#include <string>

namespace strip {

// Header and rows ("sample,upper,lower,set_point,measured,output"), each with its line end.
// `history` is kHistory doubles interleaved by trace (strip_math.h); places no sample has
// filled yet (every trace 0) are left out, and `sample` counts the kept ones from 1.
std::string HistoryCsv(const double* history);

}  // namespace strip
