// The sensor's auto-power and threshold auto-tracking procedures.
#pragma once
#include "state/callback.h"

void ActivateAutoTrack(int mode);
ORVEX_CALLBACK(CC_CBTNAutoPower);
ORVEX_CALLBACK(CC_CBTNAutoTrackThreshold);
ORVEX_CALLBACK(CC_BTNExitAutoTrack);
