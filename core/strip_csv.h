// The chart exports as CSV: the strip chart's history, one line per measured sample, oldest
// first, and the video graph's two curves as drawn. Pure: no user interface, no port.
#pragma once
#include <cstdint>
#include <string>

#include "core/strip_history.h"

namespace strip {

// Header and rows ("sample,time,seconds_before_newest,upper_px,lower_px,set_point_px,
// measured_px,output_px"), each with its line end: the samples of the last `span` seconds of
// `history` (the history the chart shows), `sample` counting them from 1. `time` is ISO 8601
// UTC with milliseconds, the newest sample taken at `newestEpoch` (seconds since 1970) and the
// others as far before it as their clock says.
std::string HistoryCsv(const History& history, double span, double newestEpoch);

// Header and rows ("point,position_px,NAME_counts,NAME_counts"): `count` points of two curves
// against `x`, the columns named by `signalName` and `thresholdName` (lower-case words joined
// by "_", as "video" and "stored_threshold"). Null arrays give the header alone.
std::string CurveCsv(const double* x, const uint16_t* signal, const uint16_t* threshold,
                     int count, const std::string& signalName, const std::string& thresholdName);

// ISO 8601 UTC with milliseconds ("2026-12-17T15:30:12.345Z") of `epoch` seconds since 1970.
std::string IsoTime(double epoch);

}  // namespace strip
