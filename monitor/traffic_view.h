// The traffic view: a window of its own with the last kTrafficLines lines of the traffic log
// (every frame on the line, link/trace.h), filled as frames pass. Pause holds the view while
// the lines are still kept; Copy puts the lines shown on the clipboard.
#pragma once
#include "state/callback.h"

constexpr int kTrafficLines = 400;

// Takes the view's panel (loaded at start-up) and starts keeping lines.
void StartTrafficView(int panel);
// Stops keeping lines (at shutdown).
void StopTrafficView();
int TrafficPanel();
// Lines kept so far, at most kTrafficLines.
int TrafficLinesKept();

ORVEX_CALLBACK(CC_BTNTraffic);
ORVEX_CALLBACK(CC_TOGGBTN_TrafficPause);
ORVEX_CALLBACK(CC_BTNTrafficCopy);
int CC_TRAFFIC(int panel, int event, void* callbackData, int eventData1, int eventData2);
