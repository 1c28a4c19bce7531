// The threshold curve stored in the sensor: storing it and reading it back.
#pragma once
#include "state/callback.h"

// Reads the stored curve into thdArrayEE when the Para2 threshold-source switch is on.
void GetEEThreshold();
ORVEX_CALLBACK(CC_CBTNGetThreshold);
ORVEX_CALLBACK(CC_CBTNSaveThreshold);
