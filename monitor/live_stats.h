// Statistics of the measured value shown on the main panel while the run loop runs: count,
// extremes, mean, standard deviation, share in tolerance, Cp and Cpk against the set point and
// tolerance in force in the sensor. They carry on over Stop and Run until Reset.
#pragma once
#include "core/measure_stats.h"
#include "state/callback.h"

// Starts taking every raw-values reply of the run loop into the statistics (once, at start-up).
void StartLiveStats();
// Stops taking replies (at shutdown).
void StopLiveStats();
// The statistics as they stand.
const stats::MeasureStats& LiveStats();
// Forgets every value and clears the indicators.
void ResetLiveStats();

ORVEX_CALLBACK(CC_BTNStatReset);
