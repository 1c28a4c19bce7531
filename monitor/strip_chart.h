// The strip chart of the measured value against set point and limits (100-sample history).
#pragma once

#include "state/callback.h"

// Puts the current reply's sample into the history (every reply of the run loop).
void PushRAWSample();
// Hands the whole history to the strip chart as it stands (at display rate; after a pause the
// chart catches up).
void DrawRAWStrip();
// Both at once.
void PlotRAWGraphX8();
// Legend, out-of-tolerance dots and mouse zoom and drag of the chart; once, at start-up.
void SetUpStripChart();
// Pause scrolling: the run loop goes on filling the history, the chart holds still.
ORVEX_CALLBACK(CC_TOGGBTN_StripPause);
// Reset zoom: the automatic range again after zooming or dragging the chart.
ORVEX_CALLBACK(CC_BTNStripReset);
// The history: strip::kHistory doubles, interleaved by trace, oldest first.
const double* StripHistory();
// Samples put into the history since the start.
long StripSamplesPushed();
