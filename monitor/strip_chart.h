// The strip chart of the measured value against set point and limits, on a time axis whose
// length the user chooses (10 s to 1 h).
#pragma once

#include "core/live_sample.h"
#include "core/strip_history.h"
#include "state/callback.h"

// Puts the current reply's sample into the history, with the time it was taken (every reply
// of the run loop).
void PushRAWSample(const LiveSample& sample);
// The same for a reply taken at `t` (seconds on the Timer clock, never earlier than the last).
void PushRAWSampleAt(double t);
// Hands the history the chart shows to the strip chart as it stands (at display rate; after
// a pause the chart catches up).
void DrawRAWStrip();
// Both at once.
void PlotRAWGraphX8();
// Empties the history; legend, out-of-tolerance dots, mouse zoom and drag of the chart, and
// the history length the user chose last; once, at start-up.
void SetUpStripChart();
// Pause scrolling: the run loop goes on filling the history, the chart holds still.
ORVEX_CALLBACK(CC_TOGGBTN_StripPause);
// Reset zoom: the automatic range again after zooming or dragging the chart.
ORVEX_CALLBACK(CC_BTNStripReset);
// The history length: 10 s, 1 min, 10 min or 1 h; remembered for the next start.
ORVEX_CALLBACK(CC_RINGStripHistory);
// Every measured sample kept, oldest first.
const strip::History& StripHistory();
// Seconds of history the chart shows.
double StripSpanSeconds();
// Samples put into the history since the start.
long StripSamplesPushed();
