// orvex-zevor [--simulate[=SCENARIO]] [--port DEVICE] [--trace FILE] [--help] [--version]
// orvex-zevor info|get|send|compare|monitor [options]: a sub-command, no window.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/port_watch.h"
#include "app/startup.h"
#include "cli/command_line.h"
#include "link/trace.h"
#include "platform/serial.h"
#include "platform/ui.h"
#include "platform/widgets/widgets_ui.h"
#include "sim/virtual_sensor.h"

namespace {

void printHelp() {
  std::printf(
      "Usage: orvex-zevor [--simulate[=SCENARIO]] [--port DEVICE] [--trace FILE]\n"
      "       orvex-zevor info|get|send|compare|monitor [options]   (no window; see\n"
      "       orvex-zevor COMMAND --help)\n"
      "Sets up and monitors an ORVEX laser light-barrier sensor over RS-232.\n\n"
      "  --simulate[=SCENARIO]  start the built-in virtual sensor and use it as port 1\n"
      "  --port DEVICE          use DEVICE (e.g. /dev/ttyUSB0, COM3) as port 1\n"
      "  --trace FILE           write every frame on the line to FILE\n"
      "  --help                 show this text\n"
      "  --version              show the version\n"
      "Qt's own options (-style Fusion, -platform xcb, ...) are taken as well.\n\n"
      "Scenarios:");
  for (const std::string& s : sim::VirtualSensor::scenarioNames()) std::printf(" %s", s.c_str());
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (IsSubCommandLine(argc, argv)) {
    // A sub-command needs the event loop and the serial port, but no window and no display.
    QCoreApplication app(argc, argv);
    return RunCommandLine(argc, argv);
  }
  // A word that is no sub-command is a typing error, not a request for the window (which would
  // end in the toolkit's abort where there is no display).
  if (argc > 1 && argv[1][0] != '-') {
    std::fprintf(stderr, "orvex-zevor: unknown command '%s' (see --help)\n", argv[1]);
    return 2;
  }
  // --help and --version need no display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      printHelp();
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("ORVEX-Zevor Version 3.0\n");
      return 0;
    }
  }
  // Qt takes its own options first (-style Fusion, -platform xcb, -stylesheet FILE, ...);
  // what is left is ours.
  UseWidgetsUserInterface();
  if (InitCVIRTEEx(argc, argv) == 0) return -1;
  struct EndUi {
    ~EndUi() { EndUserInterface(); }
  } endUi;  // last, after the virtual sensor has stopped
  const QStringList args = QCoreApplication::arguments();

  bool simulate = false;
  std::string traceFile;
  std::string scenario = "default";
  std::string device;
  for (int i = 1; i < args.size(); ++i) {
    const std::string arg = args[i].toStdString();
    const bool hasValue = i + 1 < args.size();
    if (arg == "--simulate") {
      simulate = true;
    } else if (arg.rfind("--simulate=", 0) == 0) {
      simulate = true;
      scenario = arg.substr(std::strlen("--simulate="));
    } else if (arg == "--port" && hasValue) {
      device = args[++i].toStdString();
    } else if (arg.rfind("--port=", 0) == 0) {
      device = arg.substr(std::strlen("--port="));
    } else if (arg == "--trace" && hasValue) {
      traceFile = args[++i].toStdString();
    } else if (arg.rfind("--trace=", 0) == 0) {
      traceFile = arg.substr(std::strlen("--trace="));
    } else {
      std::fprintf(stderr, "orvex-zevor: unknown argument '%s' (see --help)\n", arg.c_str());
      return 2;
    }
  }

  if (simulate && !sim::VirtualSensor::hasScenario(scenario)) {
    std::fprintf(stderr, "orvex-zevor: unknown scenario '%s' (see --help)\n", scenario.c_str());
    return 2;
  }
  if (!traceFile.empty() && !StartTrace(traceFile)) {
    std::fprintf(stderr, "orvex-zevor: cannot write the traffic log %s: %s\n", traceFile.c_str(),
                 TraceReason().c_str());
    return 2;
  }

  StartOptions options;
  options.ports = EnumerateComPorts();
  std::unique_ptr<sim::VirtualSensor> sensor;
  if (simulate) {
    sim::Options simOptions;
    simOptions.scenario = scenario;
    sensor = std::make_unique<sim::VirtualSensor>(simOptions);
    if (!sensor->start()) {
      std::fprintf(stderr, "orvex-zevor: the virtual sensor could not start\n");
      return -1;
    }
    options.ports.insert(options.ports.begin(), sensor->slavePath());
    SetVirtualSensorPort(sensor->slavePath());
  } else if (!device.empty()) {
    options.ports.insert(options.ports.begin(), device);
  } else {
    options.rememberedPort = true;
  }
  // A missing or broken layout file has been named on standard error: status 1.
  const int code = RunTool(options) < 0 ? 1 : 0;
  StopTrace();
  if (sensor) sensor->stop();
  return code;
}
