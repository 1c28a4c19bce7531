// The strip chart's history as CSV: one line per measured sample, oldest first. Pure: no user
// interface, no port.
#pragma once
#include <string>

#include "core/strip_history.h"

namespace strip {

// Header and rows ("sample,upper,lower,set_point,measured,output"), each with its line end:
// the samples of the last `span` seconds of `history` (the history the chart shows), `sample`
// counting them from 1.
std::string HistoryCsv(const History& history, double span);

}  // namespace strip
