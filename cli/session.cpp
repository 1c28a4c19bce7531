/*
 * Session::open picks the device (the virtual sensor's slave path, the port given, or the first
 * port found), registers the port list so that the global `com` number 1 stands for it, then
 * starts the optional traffic log, opens the line and checks that a sensor answers. Every failure
 * goes to standard error through Complain and comes back as an exit status. The destructor undoes
 * whatever open got as far as: the line, the log and the virtual sensor.
 */
#include "cli/session.h"

#include <cstdio>

#include "state/globals.h"
#include "cli/exit_status.h"
#include "link/exchange.h"
#include "link/port_setup.h"
#include "link/trace.h"
#include "platform/serial.h"
#include "sim/virtual_sensor.h"

namespace cli {

void Complain(const std::string& command, const std::string& text) {
  std::fprintf(stderr, "orvex-zevor %s: %s\n", command.c_str(), text.c_str());
}

Session::Session() = default;

Session::~Session() {
  // m_open becomes true only after OpenLine succeeds, so a failed open never closes a line it did
  // not open.
  if (m_open) CloseCom(com);
  StopTrace();
  if (m_sensor) m_sensor->stop();
}

int Session::open(const Options& o, StartUpReport* startUp) {
  ResetLink();
  std::vector<std::string> ports;
  if (o.simulate) {
    if (!sim::VirtualSensor::hasScenario(o.scenario)) {
      Complain(o.command, "unknown scenario '" + o.scenario + "'");
      return kExitUsage;
    }
    sim::Options simOptions;
    simOptions.scenario = o.scenario;
    m_sensor = std::make_unique<sim::VirtualSensor>(simOptions);
    if (!m_sensor->start()) {
      Complain(o.command, "the virtual sensor could not start");
      return kExitNoSensor;
    }
    ports.push_back(m_sensor->slavePath());
  } else if (!o.port.empty()) {
    ports.push_back(o.port);
  } else {
    ports = EnumerateComPorts();
    if (ports.empty()) {
      Complain(o.command, "no serial port found (use --port DEVICE or --simulate)");
      return kExitNoSensor;
    }
  }
  // `com = 1` below refers to this first entry of the list handed to SetComPortList.
  m_device = ports.front();
  SetComPortList(ports);
  com = 1;

  if (!o.traceFile.empty()) {
    if (!StartTrace(o.traceFile)) {
      Complain(o.command, "cannot write the traffic log " + o.traceFile + ": " + TraceReason());
      return kExitBadFile;
    }
    // A log that cannot be written ends a monitor run at once; the command's exit status
    // then says so (RunCommandLine).
    static std::string command;
    // The lambda captures nothing, so it reaches the command name through this static; each open
    // overwrites it, so the latest command's name is the one used.
    command = o.command;
    SetTraceFailureHandler([](const std::string& path, const std::string& reason) {
      Complain(command, "writing the traffic log " + path + " failed: " + reason);
      RequestStop();
    });
  }
  if (OpenLine(com) < 0) {
    const std::string reason = ComOpenFailureReason();
    Complain(o.command, "cannot open " + m_device + ": " + szStatus +
                            (reason.empty() ? "" : " (" + reason + ")"));
    return kExitNoSensor;
  }
  m_open = true;
  if (startUp) {
    *startUp = RunStartUp(com);
    // Only the line check decides here; the later start-up steps are left in `*startUp` for the
    // caller.
    if (!startUp->lineGood()) {
      Complain(o.command, "no sensor answers on " + m_device + ": " +
                              startUp->at(StartStep::LineCheck).failure);
      return kExitNoSensor;
    }
  } else if (CheckComLine(com) != 1) {
    Complain(o.command, "no sensor answers on " + m_device + ": " + szStatus);
    return kExitNoSensor;
  }
  return kExitOk;
}

}  // namespace cli
