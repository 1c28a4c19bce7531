// The bar graph of the CCD line and the measured-value indicators.
#pragma once

// The legend below the bar graph; no part of the line is marked until values have come.
// Once, at start-up.
void SetUpBarGraph();
// Takes the values of a new reply as the bar graph and strip chart show them (an empty minimum
// becomes 1); the live loops call it for every reply, the drawing follows at display rate.
void TakeBarValues();
// Draws the indicators and the bar graph from the current values.
void DrawVIDEOBarGraph();
// Both at once.
void PlotVIDEOBarGraph();
