// The two control charts of the shift report on QCustomPlot: the minute means against their
// limits, and the minutes' ranges (or standard deviations). Times on the axis are local, at
// the report's UTC offset. Internal to the report library.
#pragma once
#include <qcustomplot.h>

#include "core/spc.h"

namespace report {

// Fills `plot` (an unshown widget, laid out by the caller's toPainter size).
void DrawMeanChart(QCustomPlot* plot, const spc::ShiftReport& r);
void DrawSpreadChart(QCustomPlot* plot, const spc::ShiftReport& r);

}  // namespace report
