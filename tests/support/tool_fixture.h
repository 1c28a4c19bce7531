// The tool's real logic against the virtual sensor through a real pseudo-terminal.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "sim/virtual_sensor.h"

// The 15 words of parameter page `page` as the block holds them now.
std::vector<uint16_t> Page(int page);
// 15 words of a page given as an array.
std::vector<uint16_t> Words(const uint16_t* w);

// Path of the layout file in the source tree.
std::string LayoutPath();

// Handles events until `done` is true or `seconds` have passed; true when done.
bool PumpUntil(const std::function<bool()>& done, double seconds);
// Handles events for the given time.
void PumpFor(double seconds);
// Writes a line check with a fresh marker payload from the tool's port and handles events
// until the sensor has logged it; false if it is not logged within `seconds`. The sensor
// takes requests in the order they were written, so every frame the tool wrote before has
// then reached the sensor's log (or was flushed off the line before it got there). With
// `silent` the sensor logs the marker without answering, and its fault is None afterwards.
bool MarkerLogged(sim::VirtualSensor& sensor, bool silent, double seconds = 5.0);
// What the tool has sent so far: the frames the sensor logged before a silent marker.
std::vector<sim::ReceivedFrame> FramesSentSoFar(sim::VirtualSensor& sensor);
// The text of the status line: the newest outcome while a routine text is held back.
std::string StatusLine();
// The newest text the status line was given (the message history's newest entry, hints left
// out), whether it is on show or held back behind an outcome.
std::string NewestStatusText();
// Hands `seen` every text the status line is given, as it is set, while this object lives:
// texts that stand for a moment only (a wait that ends before events are handled) included.
// Runs `act` once, from the event loop, as soon as the sensor has received the tool's first
// frame: a look at the tool, or a press, while the start-up conversation is on the line.
class OnFirstFrame {
 public:
  OnFirstFrame(sim::VirtualSensor& sensor, std::function<void()> act);
  ~OnFirstFrame();
  OnFirstFrame(const OnFirstFrame&) = delete;
  OnFirstFrame& operator=(const OnFirstFrame&) = delete;

 private:
  class Poll;
  Poll* m_poll;
};
class StatusTexts {
 public:
  explicit StatusTexts(std::function<void(const std::string&)> seen);
  ~StatusTexts();
  StatusTexts(const StatusTexts&) = delete;
  StatusTexts& operator=(const StatusTexts&) = delete;
};
// A user's click on a button: the press, then the commit.
void Click(int panel, int control);
// A user's change of a control: the new value, then the event it raises.
template <class T>
void Change(int panel, int control, T value, int event = EVENT_VAL_CHANGED) {
  SetCtrlVal(panel, control, value);
  SimulateCtrlEvent(panel, control, event);
}
// The value a control holds, read as T; `initial` when it cannot be read.
template <class T>
T CtrlValue(int panel, int control, T initial = T()) {
  T v = initial;
  GetCtrlVal(panel, control, &v);
  return v;
}

class ToolFixture : public ::testing::Test {
 protected:
  // Scenario and pacing of the sensor; override in a derived fixture before SetUp.
  // Sets the sensor up after it started and before the tool starts (pages, faults).
  virtual void prepareSensor() {}
  virtual sim::Options sensorOptions() const {
    sim::Options o;
    o.paced = false;
    return o;
  }
  // The layout file the tool starts with; the logos are looked for beside it.
  virtual std::string layoutFile() { return LayoutPath(); }
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<sim::VirtualSensor> sensor;
  int startResult = -1;
};

// The same against a sensor paced like a real 19200-baud line.
class PacedToolFixture : public ToolFixture {
 protected:
  sim::Options sensorOptions() const override {
    sim::Options o;
    o.paced = true;
    return o;
  }
};
