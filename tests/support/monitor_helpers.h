// Helpers for the live-monitoring tests: driving the run loop from inside its own event
// handling, and reading back what the graphs were given.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/virtual_sensor.h"

// Calls `step` every few milliseconds while the event loop (or a polling loop inside a
// callback) runs, until it returns true. A safety stop ends any polling loop after `limit`
// seconds (even after `step` is done), so a test that goes wrong fails instead of hanging.
class LoopDriver {
 public:
  explicit LoopDriver(std::function<bool()> step, double limit = 8.0);
  ~LoopDriver();
  bool safetyStopUsed() const;

 private:
  struct Impl;
  Impl* d;
};

// Runs the run loop until its statistics have counted `replies` replies, then presses Stop.
void RunLoopUntilCounted(int replies);
// Requests of one order code among the frames the sensor received.
int CountOrders(const std::vector<sim::ReceivedFrame>& frames, int order);
// How many replies have entered the strip chart's history since the start (the chart itself
// is drawn from it at display rate).
int RepliesKept();
// The flat threshold line as the video graph shows it: the slide's percent of the graph's
// y axis (its top when above it), 256 points.
std::vector<uint16_t> ShownThresholdLine();
// Whether a control is dimmed.
bool Dimmed(int panel, int control);
