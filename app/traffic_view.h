// The traffic view: a window of its own with the last kTrafficLines lines of the traffic log
// (every frame on the line, link/trace.h): filled from the frames the log keeps when it is
// shown, then following the line while it is shown. Pause holds the view while the frames are
// still kept; Copy puts the lines shown on the clipboard.
#pragma once
#include "state/callback.h"

constexpr int kTrafficLines = 400;

// Takes the view's panel (loaded at start-up); the frames kept start from here.
void StartTrafficView(int panel);
// Lets the panel go (at shutdown).
void StopTrafficView();
int TrafficPanel();
// Lines kept so far, at most kTrafficLines.
int TrafficLinesKept();

ORVEX_CALLBACK(CC_BTNTraffic);
ORVEX_CALLBACK(CC_TOGGBTN_TrafficPause);
ORVEX_CALLBACK(CC_BTNTrafficCopy);
// Hides the traffic view as closing its window does.
ORVEX_CALLBACK(CC_BTNTrafficClose);
int CC_TRAFFIC(int panel, int event, void* callbackData, int eventData1, int eventData2);
