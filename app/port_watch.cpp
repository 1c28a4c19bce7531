#include "app/port_watch.h"

#include <set>
#include <string>
#include <vector>

#include "app/line_setup.h"
#include "app/state_badges.h"
#include "link/exchange.h"
#include "platform/serial.h"
#include "platform/ui.h"
#include "state/controls.h"
#include "state/globals.h"

namespace {

constexpr double kRescanSeconds = 1.0;

// What the chosen port's device did in the scans since it was chosen.
enum class Chosen { NeverSeen, Present, Gone };

struct Watch {
  int port = 0;                       // the port number the state below is about
  Chosen chosen = Chosen::NeverSeen;  // a device never enumerated (a pseudo-terminal given
                                      // with --port) is never taken for gone
  std::vector<std::string> labels;    // what the selector shows now
} g_watch;

std::string g_virtualSensor;  // the device of the built-in virtual sensor
// The ports the tool started with that no scan has found: given on the command line.
std::set<std::string> g_given;

void onPortLost(int port) {
  if (port == com) RescanPorts();
}

std::string labelFor(int number, const std::string& device, const ComPortInfo* info) {
  std::string label = "COM" + std::to_string(number) + "  " + device;
  if (!g_virtualSensor.empty() && device == g_virtualSensor) return label + "  virtual sensor";
  if (!info) return label;
  std::string about;
  for (const std::string& part : {info->manufacturer, info->serialNumber.empty()
                                                          ? std::string()
                                                          : "serial " + info->serialNumber})
    if (!part.empty()) about += (about.empty() ? "" : ", ") + part;
  if (!info->description.empty()) label += "  " + info->description;
  if (!about.empty()) label += " (" + about + ")";
  return label;
}

// Lists the ports given on the command line (never enumerated ones included), the devices
// present and the chosen port even when it is gone; numbers stay with their devices.
void fillSelector(const std::vector<ComPortInfo>& found, const std::set<std::string>& given) {
  const std::vector<std::string> devices = ComPortList();
  std::vector<std::string> labels;
  std::vector<int> numbers;
  for (size_t i = 0; i < devices.size(); ++i) {
    const int number = static_cast<int>(i + 1);
    const ComPortInfo* info = nullptr;
    for (const ComPortInfo& f : found)
      if (f.device == devices[i]) info = &f;
    if (!info && !given.count(devices[i]) && number != com) continue;
    std::string label = labelFor(number, devices[i], info);
    if (number == com && g_watch.chosen == Chosen::Gone) label += "  (gone)";
    labels.push_back(label);
    numbers.push_back(number);
  }
  if (labels == g_watch.labels) return;  // an open list is left alone while nothing changed
  g_watch.labels = labels;
  ClearListCtrl(pHandle, PANEL_DropDCom);
  for (size_t i = 0; i < labels.size(); ++i)
    InsertListItem(pHandle, PANEL_DropDCom, -1, labels[i].c_str(), numbers[i]);
  SetCtrlVal(pHandle, PANEL_DropDCom, com);
}

}  // namespace

void RescanPorts() {
  const std::vector<ComPortInfo> found = EnumerateComPortInfo();
  bool chosenFound = false;
  for (const ComPortInfo& f : found) {
    const int number = AddComPort(f.device);
    if (number == com) chosenFound = true;
  }
  if (g_watch.port != com) {  // another port was chosen meanwhile
    g_watch.port = com;
    g_watch.chosen = chosenFound ? Chosen::Present : Chosen::NeverSeen;
  }
  // A port whose device hung up or failed has been closed by the serial layer already; a
  // device never enumerated (given on the command line, as a link to a pseudo-terminal) is
  // back once its node is there again. Either is looked at once a scan, never in between. A
  // pseudo-terminal's own node never comes back: the kernel gives its number to the next
  // terminal opened, which may be somebody's shell.
  const bool lost = ComPortLost(com);
  const std::vector<std::string> devices = ComPortList();
  const std::string device =
      com >= 1 && com <= static_cast<int>(devices.size()) ? devices[static_cast<size_t>(com - 1)]
                                                          : std::string();
  const bool reusedNumber = device.rfind("/dev/pts/", 0) == 0;
  const bool back = chosenFound || (g_given.count(device) > 0 && !reusedNumber &&
                                    ComDeviceExists(device));
  // While a conversation runs it owns the line; the next scan decides.
  if (!LinkBusy()) {
    if (g_watch.chosen != Chosen::Gone &&
        (lost || (g_watch.chosen == Chosen::Present && !chosenFound))) {
      g_watch.chosen = Chosen::Gone;
      RequestStop();
      ReleaseLine();  // a loop's request still on the port is given up
      CloseCom(com);
      SetLineState(LineState::Gone);
      const std::string text = PortName(com) + " has gone: waiting for it to come back";
      ShowStatusText(text.c_str());
    } else if (g_watch.chosen == Chosen::Gone && back) {
      // A port given by a path the machine does not list (a link such as /dev/serial/by-id/...
      // or one to a pseudo-terminal) is back when its node is; the scans never find it, so it
      // must not count as present, or the next scan takes it for gone again.
      g_watch.chosen = chosenFound ? Chosen::Present : Chosen::NeverSeen;
      const std::string text = PortName(com) + " is back: setting up the line ...";
      ShowText(text.c_str());
      fillSelector(found, g_given);
      InitRS232(com);
    } else if (g_watch.chosen == Chosen::NeverSeen && chosenFound) {
      g_watch.chosen = Chosen::Present;
    }
  }
  fillSelector(found, g_given);
}

void SetVirtualSensorPort(const std::string& device) { g_virtualSensor = device; }

void ShowStartPorts() {
  const std::vector<std::string> devices = ComPortList();
  g_watch = Watch();
  fillSelector({}, std::set<std::string>(devices.begin(), devices.end()));
}

void StartPortWatch() {
  const std::vector<ComPortInfo> found = EnumerateComPortInfo();
  g_given.clear();
  for (const std::string& device : ComPortList()) {
    bool enumerated = false;
    for (const ComPortInfo& f : found) enumerated = enumerated || f.device == device;
    if (!enumerated) g_given.insert(device);
  }
  g_watch = Watch();
  SetComLostHook(onPortLost);
  RescanPorts();
  InstallPanelTimer(pHandle, kRescanSeconds, RescanPorts);
}
