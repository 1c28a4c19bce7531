// orvex-zevor [--simulate[=SCENARIO]] [--port DEVICE] [--trace FILE] [--help] [--version]
// orvex-zevor COMMAND [options]: a sub-command (cli/command_table.h), no window.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/port_watch.h"
#include "app/startup.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/window_options.h"
#include "link/trace.h"
#include "platform/serial.h"
#include "platform/ui.h"
#include "platform/widgets/widgets_ui.h"
#include "report/shift_report.h"
#include "sim/virtual_sensor.h"

namespace {

void printHelp() {
  std::printf(
      "Usage: orvex-zevor [--simulate[=SCENARIO]] [--port DEVICE] [--trace FILE]\n"
      "       orvex-zevor COMMAND [options]   (no window)\n"
      "Sets up and monitors an ORVEX laser light-barrier sensor over RS-232.\n\n"
      "%s\n"
      "  --simulate[=SCENARIO]  start the built-in virtual sensor and use it as port 1\n"
      "  --port DEVICE          use DEVICE (e.g. /dev/ttyUSB0, COM3) as port 1\n"
      "  --trace FILE           write every frame on the line to FILE\n"
      "  --help                 show this text\n"
      "  --version              show the version\n"
      "Qt's own options (-style Fusion, -platform xcb, ...) are taken as well.\n"
      "ORVEX_PALETTE=dark in the environment shows the window in a dark palette.\n\n"
      "Scenarios:",
      cli::CommandOverview().c_str());
  for (const std::string& s : sim::VirtualSensor::scenarioNames()) std::printf(" %s", s.c_str());
  std::printf("\n");
}

// True when Qt has somewhere to put the window: an X or Wayland display, or a platform
// named in QT_QPA_PLATFORM or by -platform. Without one Qt would abort on the window's start.
bool displayGiven(int argc, char** argv) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
      return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Everything that decides between a sub-command, the window and a usage error happens
  // before any Qt application object exists: a wrong line is exit 2 with or without a display.
  if (argc > 1 && argv[1][0] != '-') {
    const std::string error = cli::UnknownCommandError(argv[1]);
    if (!error.empty()) {
      std::fprintf(stderr, "orvex-zevor: %s (see --help)\n", cli::OneLine(error).c_str());
      return 2;
    }
    if (std::strcmp(argv[1], "spc") == 0) {
      // The shift report is drawn with Qt Widgets: an application for them, on the offscreen
      // platform unless one is named, since a report needs no screen.
      if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
      QApplication app(argc, argv);
      cli::SetShiftReportWriter(&report::WriteShiftReport);
      return RunCommandLine(argc, argv);
    }
    return RunCommandLine(argc, argv);
  }
  const cli::WindowOptions given =
      cli::ParseWindowArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (!given.error.empty()) {
    std::fprintf(stderr, "orvex-zevor: %s (see --help)\n", cli::OneLine(given.error).c_str());
    return 2;
  }
  if (given.help) {
    printHelp();
    return 0;
  }
  if (given.version) {
    std::printf("ORVEX-Zevor Version 3.0\n");
    return 0;
  }
  if (given.simulate && !sim::VirtualSensor::hasScenario(given.scenario)) {
    std::fprintf(stderr, "orvex-zevor: unknown scenario '%s' (see --help)\n",
                 cli::OneLine(given.scenario).c_str());
    return 2;
  }
  if (!displayGiven(argc, argv)) {
    std::fprintf(stderr,
                 "orvex-zevor: no display to open the window on (neither DISPLAY nor "
                 "WAYLAND_DISPLAY is set); the sub-commands run without one\n");
    return 1;
  }
  // Qt takes its own options (-style Fusion, -platform xcb, -stylesheet FILE, ...).
  UseWidgetsUserInterface();
  if (InitCVIRTEEx(argc, argv) == 0) return -1;
  struct EndUi {
    ~EndUi() { EndUserInterface(); }
  } endUi;  // last, after the virtual sensor has stopped

  const bool simulate = given.simulate;
  const std::string& scenario = given.scenario;
  const std::string& device = given.port;
  const std::string& traceFile = given.traceFile;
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
