// The run loop: live polling of raw values (order code 8).
#pragma once
#include "state/callback.h"

// One raw request; 1 when the reply arrived within TIMEOUT, 0 on timeout (stop_flag set).
int PushGETRAW();
// Runs the live loop until stop_flag is set.
void PushRUN();
// Called by the run loop for every raw-values reply, once the reply is decoded into the live
// values and the next request is on the line. At most kRawValuesListeners at a time; adding
// one already there does nothing. A listener may ask the loop to stop (RequestStop).
constexpr int kRawValuesListeners = 4;
using RawValuesListener = void (*)(void* context);
bool AddRawValuesListener(RawValuesListener listener, void* context);
void RemoveRawValuesListener(RawValuesListener listener, void* context);
ORVEX_CALLBACK(CC_BTNRun);
ORVEX_CALLBACK(CC_BTNStop);
