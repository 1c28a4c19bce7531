// The threshold curve stored in the sensor: storing it and reading it back.
#pragma once
#include "state/callback.h"

// Reads the stored curve into thdArrayEE when the Para2 threshold-source switch is on, and
// redraws the curves. 1 when the curve came whole or the switch is off; 0 when a block read
// failed (its text is in the status line, the words not read keep their values).
int GetEEThreshold();
ORVEX_CALLBACK(CC_CBTNGetThreshold);
ORVEX_CALLBACK(CC_CBTNSaveThreshold);
