// The strip chart of the measured value against set point and limits (100-sample history).
#pragma once

// Puts the current reply's sample into the history (every reply of the run loop).
void PushRAWSample();
// Hands the whole history to the strip chart (at display rate).
void DrawRAWStrip();
// Both at once.
void PlotRAWGraphX8();
// The history: strip::kHistory doubles, interleaved by trace, oldest first.
const double* StripHistory();
// Samples put into the history since the start.
long StripSamplesPushed();
