// The strip chart of the measured value against set point and limits (100-sample history).
#pragma once

void PlotRAWGraphX8();
// The history as last drawn: strip::kHistory doubles, interleaved by trace, oldest first.
const double* StripHistory();
