/*
 * Builds a shift report: it clips the minute subgroups to [from, to), takes the given baseline
 * limits or derives them from the report's own first hour, then runs the rules and the hourly,
 * per-shift and whole-stretch capability over the clipped minutes.
 */
#include "core/spc.h"

namespace spc {

bool BuildShiftReport(const std::vector<history::SecondRow>& rows, const ReportRequest& request,
                      ShiftReport* out, std::string* error) {
  return BuildShiftReport(MinuteSubgroups(rows), request, out, error);
}

bool BuildShiftReport(std::vector<Subgroup> subgroups, const ReportRequest& request,
                      ShiftReport* out, std::string* error) {
  if (request.to <= request.from) {
    if (error) *error = "the report's stretch ends before it begins";
    return false;
  }
  ShiftReport r;
  r.sensor = request.sensor;
  r.shiftName = request.shiftName;
  r.from = request.from;
  r.to = request.to;
  r.utcOffset = request.utcOffset;
  for (Subgroup& g : subgroups)
    if (g.start() >= r.from && g.start() < r.to) r.subgroups.push_back(std::move(g));
  // A default BaselineRange is not fixed, so the limits come from the hour beginning at the
  // report's first minute.
  if (request.baseline) {
    r.limits = *request.baseline;
  } else if (!ComputeBaseline(r.subgroups, BaselineRange(), &r.limits, error)) {
    return false;
  }
  for (const Subgroup& g : r.subgroups) {
    // Each minute is compared with the one before it, so the set point and tolerance left in the
    // report are the newest.
    if (r.hasLimits && (g.setPoint != r.setPoint || g.tolerance != r.tolerance))
      r.limitsChanged = true;
    r.limitsChanged = r.limitsChanged || g.limitsChanged;
    r.hasLimits = true;
    r.setPoint = g.setPoint;
    r.tolerance = g.tolerance;
  }
  r.violations = CheckRules(r.subgroups, r.limits);
  r.hours = CapabilityByHour(r.subgroups, r.limits.kind, r.from, r.to);
  r.shifts = CapabilityByShift(r.subgroups, r.limits.kind, r.from, r.to, request.shifts,
                               request.utcOffset);
  r.whole = CapabilityOf(r.subgroups, r.limits.kind, r.from, r.to);
  *out = std::move(r);
  return true;
}

}  // namespace spc
