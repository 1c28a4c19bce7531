// The shift report as a PDF of A4 pages: a header (sensor, shift, from-to, set point and
// tolerance in px, the baseline behind the limits), the chart of the minute means with its
// centre line, limits and rule violations, the chart of the minutes' ranges or standard
// deviations, a table of Cp/Cpk and Pp/Ppk per hour and for the shift, and the list of
// violations (continued on further pages when long). Draws with Qt Widgets and QCustomPlot,
// so it needs a QApplication (the offscreen platform will do); the service does not link it.
#pragma once
#include <string>

#include "core/spc.h"

namespace report {

// Writes the report to `pdfPath`: made whole in memory, then written to a temporary file
// beside the target and renamed over it, so a failure leaves any old file as it was. A
// symbolic link, named pipe, device, socket or folder at `pdfPath` is refused. False with the
// reason in `error` (the system's words for a failed write).
bool WriteShiftReport(const spc::ShiftReport& report, const std::string& pdfPath,
                      std::string* error);

}  // namespace report
