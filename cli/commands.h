// The sub-commands, each on an opened session. Each returns its exit status.
#pragma once
#include <string>

#include "cli/options.h"
#include "core/spc.h"

namespace cli {

int RunInfo(const Options& options);
int RunGet(const Options& options);
int RunSend(const Options& options);
int RunCompare(const Options& options);
int RunMonitor(const Options& options);
int RunHistory(const Options& options);
int RunSpc(const Options& options);

// Writes a shift report as a PDF (report::WriteShiftReport): the sub-commands draw nothing
// themselves, so the program hands it in. False with the reason.
using ShiftReportWriter = bool (*)(const spc::ShiftReport& report, const std::string& pdfPath,
                                   std::string* error);
void SetShiftReportWriter(ShiftReportWriter writer);

}  // namespace cli
