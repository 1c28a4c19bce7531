// The run loop: live polling of raw values (order code 8).
#pragma once
#include "state/callback.h"

// One raw request; 1 when the reply arrived within TIMEOUT, 0 on timeout (stop_flag set).
int PushGETRAW();
// Runs the live loop until stop_flag is set.
void PushRUN();
ORVEX_CALLBACK(CC_BTNRun);
ORVEX_CALLBACK(CC_BTNStop);
