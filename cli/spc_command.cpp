// `orvex-zevor spc baseline|report`: fixes the baseline of a sensor's control chart in its
// store, or writes the shift report of a stretch of its history as a PDF.
#include <cstdio>
#include <ctime>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/window_options.h"
#include "history/baseline_table.h"
#include "history/sql_reader.h"
#include "history/store_target.h"
#include "platform/timing.h"

namespace cli {

namespace {

// Stays null until SetShiftReportWriter is called; report then refuses with kExitBadFile.
ShiftReportWriter g_writer = nullptr;

int fail(int status, const std::string& why) {
  // OneLine turns control characters into '?', so a reason holding a newline stays a single line
  // on standard error.
  std::fprintf(stderr, "orvex-zevor spc: %s\n", OneLine(why).c_str());
  return status;
}

// Seconds east of UTC in force at `second` here (TZ), for the times the report shows.
int localOffset(int64_t second) { return LocalUtcOffset(second); }

// Derives limits from the stored history between o.from and o.to, records that range as the
// sensor's baseline, then prints the limits.
int baseline(const Options& o, const std::string& target) {
  spc::Limits limits;
  std::string error;
  if (!history::LimitsFromStore(target, o.sensor, o.from, o.to, &limits, &error))
    return fail(kExitNoHistory, "no baseline from " + spc::LocalDateTime(o.from, localOffset(o.from)) +
                                    " to " + spc::LocalDateTime(o.to, localOffset(o.to)) + ": " + error);
  history::StoredBaseline stored;
  stored.found = true;
  stored.from = o.from;
  stored.to = o.to;
  // setAt is the wall-clock second of the call, not a second of the history range.
  stored.setAt = static_cast<int64_t>(std::time(nullptr));
  if (!history::WriteBaseline(target, o.sensor, stored, &error)) return fail(kExitNoHistory, error);
  // Limits for a minute mean of nominalN replies, the median reply count per minute, which the
  // summary prints.
  const spc::PointLimits at = spc::LimitsAt(limits, limits.nominalN);
  std::printf("baseline of %s: %d minutes, %s chart, %lld replies a minute (median)\n"
              "centre %.3f px, sigma %.4f px (%s)\n"
              "limits of a minute mean of %lld replies: %.3f .. %.3f px\n",
              o.sensor.c_str(), limits.minutes, spc::ChartName(limits.kind), limits.nominalN,
              limits.centre, limits.sigma, spc::SigmaName(limits.kind), limits.nominalN,
              at.lower, at.upper);
  // A failed flush, for example stdout on a closed pipe, becomes kExitBadFile even though the
  // baseline is already stored.
  if (std::fflush(stdout) != 0) return fail(kExitBadFile, "cannot write the output");
  return kExitOk;
}

int report(const Options& o, const std::string& target) {
  std::string error;
  bool found = false;
  spc::Limits limits;
  if (!history::StoredLimits(target, o.sensor, &found, &limits, &error))
    return fail(kExitNoHistory, error);
  std::unique_ptr<history::SqlReader> reader = history::SqlReader::open(target, o.sensor, &error);
  std::vector<history::SecondRow> rows;
  // A null reader and a failed read both end here with the reason open or seconds left in `error`.
  if (!reader || !reader->seconds(o.from, o.to, &rows, &error)) return fail(kExitNoHistory, error);
  spc::ReportRequest request;
  request.sensor = o.sensor;
  request.from = o.from;
  request.to = o.to;
  // One offset, taken at o.from, is used for the whole report, even if the zone's offset changes
  // inside the range.
  request.utcOffset = localOffset(o.from);
  request.shifts = o.shifts;
  // A range of exactly one shift is that shift's report, and says so.
  request.shiftName = spc::NameOfShiftRange(o.shifts, o.from, o.to, request.utcOffset);
  request.baseline = found ? &limits : nullptr;
  spc::ShiftReport shift;
  if (!spc::BuildShiftReport(rows, request, &shift, &error)) return fail(kExitNoHistory, error);
  // Checked only after the report is built, so a history error is reported before a missing
  // writer.
  if (!g_writer) return fail(kExitBadFile, "this program cannot draw a report");
  if (!g_writer(shift, o.file, &error)) return fail(kExitBadFile, o.file + ": " + error);
  return kExitOk;
}

}  // namespace

void SetShiftReportWriter(ShiftReportWriter writer) { g_writer = writer; }

int RunSpc(const Options& o) {
  // An empty historyTarget means the default store.
  const std::string target = o.historyTarget.empty() ? history::DefaultTarget() : o.historyTarget;
  // Any verb other than "baseline" runs report.
  return o.spcVerb == "baseline" ? baseline(o, target) : report(o, target);
}

}  // namespace cli
