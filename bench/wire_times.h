// Turnaround on the line, from the virtual sensor's wire-times file: for each request, the
// time from the last byte of the reply before it leaving the sensor to the request's first
// byte coming in. That is how long the client took to answer a reply with its next request
// (its wake-up, the decoding, whatever it does before writing), plus the pseudo-terminal.
#pragma once
#include <string>

// Seconds on the system's monotonic clock, as the sensor stamps its lines.
double MonotonicSeconds();

struct Turnaround {
  int count = 0;        // requests counted
  double median = 0;    // seconds
  double p90 = 0;       // seconds: nine in ten turnarounds are shorter
};

// Requests with order code `order` (0: any) whose first byte came in between `from` and `to`
// (monotonic seconds). A request that follows no reply within half a second (the first of a
// run) is left out. Nothing counted when the file cannot be read.
Turnaround MeasureTurnaround(const std::string& wireTimesFile, double from, double to, int order);
