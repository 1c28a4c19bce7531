// Calibration mode: the step boxes, entering and leaving, reset of the held analog extremes.
#pragma once
#include "app/callback.h"

void ActivateCalibration();
ORVEX_CALLBACK(CC_CheckStep1);
ORVEX_CALLBACK(CC_CheckStep2);
ORVEX_CALLBACK(CC_DiscardCalibration);
ORVEX_CALLBACK(CC_ButtonReset);
