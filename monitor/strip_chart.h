// The strip chart of the measured value against set point and limits (100-sample history).
#pragma once

#include "state/callback.h"

// Appends the newest sample to the history and hands the history to the chart.
void PlotRAWGraphX8();
// Legend, out-of-tolerance dots and mouse zoom and drag of the chart; once, at start-up.
void SetUpStripChart();
// Hands the history to the chart as it stands (after a pause: the chart catches up).
void DrawStripChart();
// Pause scrolling: the run loop goes on filling the history, the chart holds still.
ORVEX_CALLBACK(CC_TOGGBTN_StripPause);
// Reset zoom: the automatic range again after zooming or dragging the chart.
ORVEX_CALLBACK(CC_BTNStripReset);
// The history as last drawn: strip::kHistory doubles, interleaved by trace, oldest first.
const double* StripHistory();
