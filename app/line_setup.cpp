// The port set-up of the window: the port opened, then the start-up conversation with the
// window's texts and badges added to its outcome.
#include "app/line_setup.h"

#include <string>
#include <vector>

#include "link/exchange.h"
#include "link/port_setup.h"
#include "app/broker_publish.h"
#include "publish/sensor_identity.h"
#include "params/start_up.h"
#include "app/page_switch.h"
#include "app/port_memory.h"
#include "app/state_badges.h"
#include "platform/file_output.h"
#include "platform/serial.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "state/controls.h"
#include "state/globals.h"

namespace {

// The open failure's text names the port the user chose, its device when it has one, and the
// system's reason; a long device name is shortened so that the reason still shows.
void namePortInStatus(int port) {
  const std::vector<std::string> devices = ComPortList();
  const std::string device =
      port >= 1 && port <= static_cast<int>(devices.size()) ? devices[port - 1] : "";
  const std::string reason = ComOpenFailureReason();
  const std::string text = fileout::FitText(
      std::string(szStatus) + " - COM" + std::to_string(port) + (device.empty() ? "" : " "), device,
      reason.empty() ? "" : " (" + reason + ")", kTextLen);
  ShowStatusText(text.c_str());
}

}  // namespace

std::string PortName(int port) {
  const std::vector<std::string> devices = ComPortList();
  std::string name = "COM" + std::to_string(port);
  if (port >= 1 && port <= static_cast<int>(devices.size())) name += " " + devices[port - 1];
  return name;
}

void InitRS232(int port) {
  if (OpenLine(port) < 0) {
    SetLineState(LineState::NotOpen);
    namePortInStatus(port);
    return;
  }

  // Presses that would start another exchange wait until the window has its texts too: the
  // firmware text is still in the receive buffer when it is kept below.
  LinkSequence busy;
  // Each step reports its own outcome as it goes; the pauses between the steps handle events,
  // so each text is on the screen before the next step starts.
  const StartUpReport report = RunStartUp(port, [](const StepOutcome& step) {
    if (step.step == StartStep::LineCheck) {
      // The line answered its check: a sensor is there. Its name is shown once its identity
      // has been read whole, never one pieced together from the words not yet read. A line
      // check that failed has shown its outcome already.
      SetLineState(step.result == StepResult::Done ? LineState::Identifying : LineState::NoAnswer);
    } else if (step.step == StartStep::Hardware && step.result == StepResult::Failed) {
      ShowStatusText("Error reading HARDWARE-info!");
    }
  });
  if (!report.lineGood() || report.aborted) return;
  const bool identified = report.identified();
  if (identified) {
    if (!report.done(StartStep::Firmware)) SetStatus("Error reading firmware-info!");
    else KeepFirmwareText();  // for the broker's `info` topic and the window title
  } else {
    // Without the board type the firmware text cannot be read right; the failed
    // identification is what the user must see at the end.
    SetStatus("Error reading HARDWARE-info!");
  }
  // The sensor's name, the pages read.
  SetLineState(identified ? LineState::Connected : LineState::Unidentified);
  ShowStatus();
}

ORVEX_CALLBACK(CC_DropDCom) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  RequestStop();
  // A loop's request still on the old port is given up; the loop ends at its next test.
  ReleaseLine();
  CloseCom(com);
  GetCtrlVal(pHandle, PANEL_DropDCom, &com);
  ShowText("Init COM-Port ...");
  const std::vector<std::string> devices = ComPortList();
  if (com >= 1 && com <= static_cast<int>(devices.size())) RememberPort(devices[com - 1]);
  InitRS232(com);
  // Another sensor may be on the new port: it publishes under its own id.
  StartBrokerPublishing();
  return 0;
}
