// The bar graph of the CCD line and the measured-value indicators.
#pragma once

// The legend below the bar graph; no part of the line is marked and every reading shows "—"
// until values have come. Once, at start-up.
void SetUpBarGraph();
// Takes the values of a new reply as the bar graph and strip chart show them (an empty minimum
// becomes 1); the live loops call it for every reply, the drawing follows at display rate.
void TakeBarValues();
// Draws the indicators and the bar graph from the current values (the indicators only once
// values have come).
void DrawVIDEOBarGraph();
// Both at once.
void PlotVIDEOBarGraph();
// Timer() when the newest raw values were taken; negative before the first.
double LastRawValuesAt();
