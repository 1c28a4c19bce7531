// Process capability of a stretch of minutes (an hour, a shift) against the limits
// set point - tolerance (LSL) and set point + tolerance (USL), in px. Pure.
//  Cp, Cpk: sigma within minutes, estimated as the chart does (R-bar/d2 or s-bar/c4): what the
//           process could do if its mean stayed put.
//  Pp, Ppk: sigma overall, from every reply of the stretch (sums of the values and squares):
//           what it did, drift between minutes included.
// Cp = (USL - LSL) / 6 sigma, Cpk = min(USL - mean, mean - LSL) / 3 sigma (negative when the
// mean lies outside). An index is absent, with the reason in `none`, when the stretch has
// fewer than kMinCapabilityMinutes minutes of two or more replies, when its sigma is 0, or
// when the set point or tolerance changed within it (no one pair of limits to judge against).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/spc_limits.h"
#include "core/spc_shifts.h"
#include "core/spc_subgroups.h"

namespace spc {

constexpr int kMinCapabilityMinutes = 5;

struct Capability {
  std::string name;          // "Shift 2" for a shift's entry; empty for an hour or a whole stretch
  int64_t from = 0, to = 0;  // seconds since 1970 UTC, [from, to)
  int minutes = 0;           // subgroups in the stretch
  long long n = 0;           // replies
  double mean = 0;           // px
  bool limitsKnown = false;  // one set point and tolerance over the stretch
  double lsl = 0, usl = 0;   // px
  const char* sigmaWithinName = "";  // "R-bar/d2" or "s-bar/c4"
  bool withinValid = false, overallValid = false;
  double sigmaWithin = 0, sigmaOverall = 0;  // px
  double cp = 0, cpk = 0, pp = 0, ppk = 0;
  std::string none;  // why an index is missing; empty when all four are given
};

// Over the subgroups that start in [from, to); sigma within as the chart of `kind` estimates it.
Capability CapabilityOf(const std::vector<Subgroup>& subgroups, ChartKind kind, int64_t from,
                        int64_t to);

// One entry per hour counted from `from` (the last one ends at `to`), empty hours included.
std::vector<Capability> CapabilityByHour(const std::vector<Subgroup>& subgroups, ChartKind kind,
                                         int64_t from, int64_t to);

// One entry per shift that [from, to) touches, in time order, each clipped to [from, to) and
// named by ShiftName(), empty shifts included; none for an empty table. `utcOffset` (seconds
// east of UTC) holds for the whole stretch, as ShiftAt() takes it.
std::vector<Capability> CapabilityByShift(const std::vector<Subgroup>& subgroups, ChartKind kind,
                                          int64_t from, int64_t to, const ShiftTable& shifts,
                                          int utcOffset);

}  // namespace spc
