// The run loop: live polling of raw values (order code 8).
#pragma once
#include "core/live_sample.h"
#include "state/callback.h"

// One raw request; 1 when the reply arrived within TIMEOUT, 0 on timeout (stop_flag set).
int PushGETRAW();
// Runs the live loop until stop_flag is set.
void PushRUN();
// Called by the run loop for every raw-values reply with the sample decoded from it, once the
// globals are set from it and the next request is on the line. At most kRawValuesListeners at
// a time; adding one already there does nothing. A listener may ask the loop to stop
// (RequestStop).
constexpr int kRawValuesListeners = 8;
using RawValuesListener = void (*)(void* context, const LiveSample& sample);
bool AddRawValuesListener(RawValuesListener listener, void* context);
void RemoveRawValuesListener(RawValuesListener listener, void* context);
// The window's views of the run loop (bar graph, strip chart), called for every raw-values
// reply after the listeners, once the empty minimum has been taken as 1: they take the reply
// into their own history at once and ask to be drawn at display rate. Registered by the window
// at start-up; the service and the sub-commands draw nothing and register none. nullptr: none.
using RunLoopViews = void (*)(const LiveSample& sample);
void SetRunLoopViews(RunLoopViews views);
// The sensor reports an empty analog minimum as the top of the line (ccdsubpixel); from the
// reply on it is taken as 1, in anaMin itself, so that every view sees the same value.
void TakeEmptyMinimumAsOne();
ORVEX_CALLBACK(CC_BTNRun);
ORVEX_CALLBACK(CC_BTNStop);
