// Clock and pause.
#pragma once

// Seconds since a fixed moment (monotonic).
double Timer();
// Pauses for the given seconds without handling events.
void Delay(double seconds);
