// Calibration points, the straight-line fit and storing the new slope and offset.
#pragma once
#include "state/callback.h"

// The two points: measured value and reference size in micrometres. They keep their values
// between calibrations (start values 241/7960 and 662/21960).
extern double pixel[2];
extern double umeter[2];
// The fitted line: micrometres per unit of the measured value, and the intercept in µm.
extern double slopeval;
extern double interval;

ORVEX_CALLBACK(CC_ButtonAcceptObject1);
ORVEX_CALLBACK(CC_ButtonAcceptObject2);
ORVEX_CALLBACK(CC_ButtonDoFit);
ORVEX_CALLBACK(CC_ButtonSaveCalValues);
