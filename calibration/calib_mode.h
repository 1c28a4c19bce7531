// Calibration mode: the step boxes, entering and leaving, reset of the held analog extremes.
#pragma once
#include "state/callback.h"

// Enters the sensor's calibration mode (order 12/1) and, when no polling loop runs, keeps the
// run loop going until the calibration ends.
void ActivateCalibration();
ORVEX_CALLBACK(CC_CheckStep1);
ORVEX_CALLBACK(CC_CheckStep2);
ORVEX_CALLBACK(CC_DiscardCalibration);
ORVEX_CALLBACK(CC_ButtonReset);

// Takes the slope and offset that a calibration reply reports in use (payload words 0 and 1,
// each as a 32-bit value) and shows them in NUMSlope and NUMOffset, scaled for display.
void TakeCalibrationInUse();
// Puts the measuring mode saved when the sensor confirmed the start back into parameter[6];
// does nothing when this calibration never saved one.
void RestoreSavedMode();
// Ends the two steps on the Calib page: accept, fit and store dimmed, both step boxes cleared
// (and dimmed or not as asked), both step flags 0.
void EndCalibrationSteps(int stepBoxesDimmed);
