// Clock and pause.
#pragma once

// Seconds since a fixed moment (monotonic).
double Timer();
// Pauses for the given seconds without handling events.
void Delay(double seconds);
// Seconds east of UTC in force here (the TZ environment, else the system's zone) at `second`
// (since 1970 UTC): 3600 in Central European winter time; 0 when the zone cannot be read.
int LocalUtcOffset(long long second);
