// The status line and the message history. Every status text goes into the history with its
// time of day; the status line TXTStatus shows the newest text, except that an outcome or an
// error stays on show for 3 s against routine texts ("Line Ok!", "Waiting for ..."), which
// then go to the history only. While a run or video loop runs, its routine texts go to the
// history only: the line says "Run loop running" or "Video loop running" once, then shows
// the last outcome: after Stop, "Stopped", or the outcome the loop gave when there is one. TXTStatus's value (GetCtrlVal, its
// accessible name) is the text on show: while a routine text is held back, the newest outcome.
// Its tooltip holds the whole text and the hint that follows it.
#pragma once
#include "core/status_texts.h"
#include "state/callback.h"

// How long an outcome stays on show against routine texts, in seconds of Timer().
constexpr double kStatusHoldSeconds = 3.0;
// Entries the history keeps, oldest dropped first.
constexpr int kMessageHistoryLength = 1000;
// What to do when the sensor does not answer; follows a timeout and a port that cannot be used.
extern const char kNoSensorHint[];

// Sends the tool's status texts to the status line and the history (after the panels loaded).
void StartStatusLine();
// Back to plain texts in TXTStatus, history forgotten (at shutdown).
void StopStatusLine();
// Every status text so far, oldest first.
const status::History& MessageHistory();

ORVEX_CALLBACK(CC_TXTStatus);
ORVEX_CALLBACK(CC_TOGGBTN_Messages);
ORVEX_CALLBACK(CC_BTNMessagesCopy);
ORVEX_CALLBACK(CC_BTNMessagesClear);
