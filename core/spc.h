// Statistics of record for one sensor over a stretch of its per-second history: minute
// subgroups, control limits from a baseline, the Western Electric rules, and Cp/Cpk per hour,
// per shift and for the whole stretch, gathered as a shift report. Pure; values in px, times in
// seconds since 1970 UTC. BuildShiftReport() returns false with a reason when no limits can be had.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/history_rows.h"
#include "core/spc_capability.h"
#include "core/spc_limits.h"
#include "core/spc_monitor.h"
#include "core/spc_rules.h"
#include "core/spc_shifts.h"
#include "core/spc_subgroups.h"

namespace spc {

struct ShiftReport {
  std::string sensor;     // as the service names it
  std::string shiftName;  // "Shift 2"; may be empty for a free range
  int64_t from = 0, to = 0;  // [from, to)
  int utcOffset = 0;      // seconds east of UTC, for the times shown
  bool hasLimits = false;     // one set point and tolerance seen (the newest are shown)
  bool limitsChanged = false; // they changed within the stretch
  uint16_t setPoint = 0, tolerance = 0;  // px
  Limits limits;                     // the control limits the chart is judged by
  std::vector<Subgroup> subgroups;   // the stretch's minutes
  std::vector<Violation> violations;
  std::vector<Capability> hours;
  std::vector<Capability> shifts;  // per shift of `ReportRequest::shifts` the stretch touches
  Capability whole;
};

struct ReportRequest {
  std::string sensor, shiftName;
  int64_t from = 0, to = 0;
  int utcOffset = 0;
  ShiftTable shifts;  // the working day's shifts; empty: no per-shift figures
  // The limits from a baseline the user fixed (ComputeBaseline over its rows); null: the
  // first hour of `rows`.
  const Limits* baseline = nullptr;
};

// `rows` holds at least the stretch [from, to); rows outside it are left out of the report.
bool BuildShiftReport(const std::vector<history::SecondRow>& rows, const ReportRequest& request,
                      ShiftReport* out, std::string* error);
// The same from minute subgroups already pooled (in time order), for a reader that folds a long
// stretch an hour at a time and never holds its seconds at once.
bool BuildShiftReport(std::vector<Subgroup> subgroups, const ReportRequest& request,
                      ShiftReport* out, std::string* error);

}  // namespace spc
