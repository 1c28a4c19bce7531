// The start-up conversation with the sensor on a freshly opened port, one for the window, the
// sub-commands and the service: line check, hardware information, both RAM pages, the stored
// threshold curve and the firmware text, 0.1 s apart.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "state/globals.h"

enum class StartStep { LineCheck, Hardware, FirstPage, SecondPage, StoredThreshold, Firmware };
constexpr int kStartSteps = 6;

enum class StepResult {
  NotRun,  // an earlier step ended the conversation, or the step does not apply
  Done,
  Failed,
};

struct StepOutcome {
  StartStep step = StartStep::LineCheck;
  StepResult result = StepResult::NotRun;
  // The status text the failed step left ("Timeout-RS-232...", "read error - not sync byte
  // 0xAA!", ...); empty for a step that did not fail.
  std::string failure;
};

struct StartUpReport {
  StepOutcome steps[kStartSteps];  // in the order of StartStep
  bool aborted = false;            // the tool is closing: the steps after it did not run
  // The RAM pages as the sensor holds them; valid where FirstPage / SecondPage are Done.
  uint16_t pages[2][PNUM] = {};
  // Bytes that were waiting when the wait for the firmware text ended (72: the text came whole)
  // and the text itself then.
  int firmwareBytes = 0;
  std::string firmware;

  const StepOutcome& at(StartStep step) const { return steps[static_cast<int>(step)]; }
  bool done(StartStep step) const { return at(step).result == StepResult::Done; }
  bool failed(StartStep step) const { return at(step).result == StepResult::Failed; }
  // The line check answered: a sensor is on the line.
  bool lineGood() const { return done(StartStep::LineCheck); }
  // The hardware information was read and applied.
  bool identified() const { return done(StartStep::Hardware); }
};

// "line check", "hardware information", ... for logs and messages.
const char* StartStepName(StartStep step);

// Told each step's outcome as soon as the step has ended, before the next one starts (a
// window shows its texts as the conversation goes).
using StartStepObserver = std::function<void(const StepOutcome&)>;

// Runs the conversation on `port`, already open with the frame handler installed. A failed line
// check ends it; every other step runs whatever the ones before gave, except the firmware text,
// which needs the board type of the hardware information. Each step reports in the status line
// as it goes; the caller adds its own texts from the report. Holds presses for the whole run.
StartUpReport RunStartUp(int port, const StartStepObserver& observer = {});

// The window reads the stored threshold curve through a floor above this one, which draws it:
// it registers that read at start-up. It returns 1 when the curve was read whole (or not asked
// for by the threshold-source switch), 0 when a block failed. Unregistered (the sub-commands,
// the service), the same requests go out and nothing is drawn.
using StoredThresholdRead = int (*)();
void SetStoredThresholdRead(StoredThresholdRead read);
