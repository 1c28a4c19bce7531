// The state at a glance: the badges below the panel (line, loop, recording, pause, calibration;
// the broker's badge is kept by the publishing), the source of the parameter pages, and the
// window title naming the port and the sensor. Refreshed four times a second from the shared
// state; a badge is written only when its text changes.
#pragma once
#include <string>

// What the last port set-up found on the line: a sensor that answered its check is
// Identifying until its start-up conversation is over, then Connected (or Unidentified when
// its hardware information could not be read); Gone while its port is away.
enum class LineState { NotOpen, NoAnswer, Identifying, Unidentified, Connected, Gone };
void SetLineState(LineState state);

// A badge's colours: its own (Plain), green while things work (Good: connected, running),
// amber while something waits or holds (Waiting: calibration, a paused chart, a line gone, a
// broker down); a recording under way shows a red dot ahead of its text. Each colour sets both
// the text's and the background's, so a badge reads alike under a light and a dark palette.
enum class BadgeTone { Plain, Good, Waiting };
void SetBadgeTone(int control, BadgeTone tone);

// Starts the refresh (after the panels loaded) and refreshes once at once.
void StartStateBadges();
void RefreshStateBadges();
// "ORVEX-Zevor - /dev/ttyUSB0 - ORVEX virtual sensor V2.20", from the state now.
std::string WindowTitle();
