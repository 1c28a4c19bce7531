#include "params/start_up.h"

#include "link/data_block.h"
#include "link/exchange.h"
#include "link/identification.h"
#include "link/port_setup.h"
#include "params/transfer.h"
#include "platform/ui.h"
#include "state/controls.h"
#include "state/globals.h"

namespace {

// Seconds between two steps: the sensor gets its breath, and the texts of one step are on the
// screen before the next starts.
constexpr double kStepGap = 0.1;
constexpr int kFirmwareBytes = 72;

// Without a window the curve is read as the window reads it and drawn nowhere: the same
// requests on the line for every front end.
int readStoredCurveUndrawn() {
  // The switch as the panel binding holds it from the first page (word 14).
  unsigned short source = 0;
  GetCtrlVal(pPara2, PARA2_BINSWThresholdSource, &source);
  if (source == 0) return 1;
  src_flag = 1;
  return ReadCurveBlocks(1) == kCurvePoints ? 1 : 0;
}

// The window's read (which draws the curve) is registered at its start-up.
StoredThresholdRead g_readStoredThreshold = readStoredCurveUndrawn;

}  // namespace

const char* StartStepName(StartStep step) {
  switch (step) {
    case StartStep::LineCheck: return "line check";
    case StartStep::Hardware: return "hardware information";
    case StartStep::FirstPage: return "first RAM page";
    case StartStep::SecondPage: return "second RAM page";
    case StartStep::StoredThreshold: return "stored threshold curve";
    case StartStep::Firmware: return "firmware text";
  }
  return "?";
}

void SetStoredThresholdRead(StoredThresholdRead read) { g_readStoredThreshold = read; }

StartUpReport RunStartUp(int port, const StartStepObserver& observer) {
  // Presses that would start another exchange wait until the conversation is over.
  LinkSequence busy;
  StartUpReport report;
  for (int i = 0; i < kStartSteps; ++i) report.steps[i].step = static_cast<StartStep>(i);

  // Records a step's outcome and tells the observer; false when the tool is closing, which
  // ends the conversation.
  const auto finish = [&](StartStep step, bool good) {
    if (LinkAborted()) {
      report.aborted = true;
      return false;
    }
    StepOutcome& o = report.steps[static_cast<int>(step)];
    o.result = good ? StepResult::Done : StepResult::Failed;
    if (!good) o.failure = szStatus;
    if (observer) observer(o);
    return true;
  };

  if (!finish(StartStep::LineCheck, CheckComLine(port) == 1)) return report;
  if (!report.lineGood()) return report;

  Pause(kStepGap);
  if (!finish(StartStep::Hardware, GetHARDWAREInfo() != 0)) return report;
  for (uint16_t page = 0; page < 2; ++page) {
    Pause(kStepGap);
    // The second read also brings both pages onto the panels.
    const bool read = PushGET(RAM, page, report.pages[page]) == LinkResult::Ok;
    if (!finish(page == 0 ? StartStep::FirstPage : StartStep::SecondPage, read)) return report;
  }
  Pause(kStepGap);
  if (g_readStoredThreshold &&
      !finish(StartStep::StoredThreshold, g_readStoredThreshold() == 1))
    return report;
  // Without the board type the text's form is unknown: it is not asked for.
  if (!report.identified()) return report;
  report.firmwareBytes = GetVERSIONInfo();
  if (report.firmwareBytes == kFirmwareBytes) report.firmware = szStatus;
  finish(StartStep::Firmware, report.firmwareBytes >= kFirmwareBytes);
  return report;
}
