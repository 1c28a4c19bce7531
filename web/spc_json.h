// The control chart and capability of a range as the page server answers /api/spc: the chart's
// kind, per minute the mean, its spread and its limits, the rule violations, and Cp/Cpk and
// Pp/Ppk for the range and per hour; values in px, times in seconds since 1970 UTC. Where no
// value can be given it is null with the reason beside it.
#pragma once
#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

#include "core/spc.h"

namespace webjson {

// Minutes charted at most (the newest of the range): a day of minutes, enough for any screen.
constexpr int kMostMinutesShown = 1440;
// Violations listed at most (the newest).
constexpr size_t kMostViolations = 500;

// `report` null: no limits could be had, for `reason`; the minute means of `subgroups` are
// still charted. With a report, its own subgroups are charted.
QByteArray Spc(int64_t from, int64_t to, const std::vector<spc::Subgroup>& subgroups,
               const spc::ShiftReport* report, const std::string& reason);

}  // namespace webjson
