// Binding of the parameter words to the controls of the four panels.
#pragma once
#include <cstdint>

// Takes every bound control into its word (slope and offset scaled) and rebuilds thdArray.
void GetPanelValues();
// Range-checks the words, shows them, rebuilds the threshold line, redraws the video view
// and the bar graph's window.
void SetPanelValues();
// Fills thdArray, the flat threshold line, at `percent` of the video full scale (rounded down).
void FillThresholdLine(uint16_t percent);
// The video view draws the curves that the refresh redraws; it sits above this folder, so the
// start-up hands its drawing in here.
using CurveDrawer = void (*)(const uint16_t* signal, const uint16_t* threshold, const double* x);
void SetCurveDrawer(CurveDrawer draw);
// Shows `held`, the tolerance the sensor holds (a reply, a Get, a file load, a verified Send),
// in the tolerance reading; negative: not known ("—"). Then marks the edit as below.
void ShowHeldTolerance(int held);
// Marks the tolerance edit "(unsent)" in its label while it holds another value than the
// sensor's.
void MarkUnsentTolerance();
// Gives every bound control (and the tolerance reading) the tooltip that says what its word
// does and the values it takes.
void DescribeBoundControls();
