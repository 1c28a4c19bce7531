// orvex-sensor-sim: the virtual sensor as a process of its own. It prints the path of its
// pseudo-terminal, which the tool (or any serial program) opens like a port, and answers
// there until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/virtual_sensor.h"

namespace {

// Prints the usage text, then one line per scenario with its name padded to 16 columns, then the
// fault names that --fault accepts.
void printHelp() {
  std::printf(
      "Usage: orvex-sensor-sim [--scenario NAME] [--instant] [--fault NAME [--delay-ms N]] [--wire-times FILE] [--help]\n"
      "\n"
      "Runs a virtual ORVEX sensor on a pseudo-terminal and prints the terminal's path.\n"
      "Open that path at 19200 baud, 8N1 (e.g. orvex-zevor --port PATH). Ends on Ctrl-C.\n"
      "\n"
      "  --scenario NAME  the sensor's hardware and firmware identity (default: default)\n"
      "  --instant        answer at once instead of at the pace of a 19200-baud line\n"
      "  --fault NAME     misbehave on the line from the start\n"
      "  --delay-ms N     how late the 'delay' fault answers (default 2000)\n"
      "  --wire-times FILE  write one line per request: order, first byte in, last reply byte\n"
      "                   out before it (monotonic clock, ns), for turnaround figures\n"
      "  --help           this text\n"
      "\nScenarios:\n");
  // Names and descriptions come from the sensor's own scenario table, so this list follows
  // whatever scenarios it knows.
  for (const std::string& name : sim::VirtualSensor::scenarioNames())
    std::printf("  %-16s %s\n", name.c_str(), sim::VirtualSensor::scenarioDescription(name).c_str());
  std::printf(
      "\nFaults:\n"
      "  none         a well-behaved sensor\n"
      "  silent       reads requests, answers nothing (as if unplugged)\n"
      "  wrong-sync   frames carry the sync word 0x0055 instead of 0x00AA\n"
      "  drop-reply   the first reply is lost, then all is well\n"
      "  short-reply  every reply lacks its last byte\n"
      "  delay        every reply comes --delay-ms late\n"
      "  stray-bytes  a few stray bytes before every reply\n"
      "  long-reply   extra bytes after every reply\n"
      "  delay-once   the next reply comes --delay-ms late, then all is well\n"
      "  wrong-order  frames carry another order code than the request's\n"
      "  unacked-writes  page writes are taken but not answered\n"
      "  lost-writes  page writes are neither taken nor answered\n");
}

}  // namespace

int main(int argc, char** argv) {
  sim::Options options;
  // Set before parsing, so the delay faults get 2000 ms unless --delay-ms appears somewhere on the
  // line.
  options.faultDelayMs = 2000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last falls through to the bad-argument branch below.
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      printHelp();
      return 0;
    } else if (arg == "--instant") {
      options.paced = false;
    } else if (arg == "--scenario" && hasValue) {
      options.scenario = argv[++i];
      // Checked here because the sensor itself would quietly run an unknown name as the default
      // scenario.
      if (!sim::VirtualSensor::hasScenario(options.scenario)) {
        std::fprintf(stderr, "orvex-sensor-sim: unknown scenario '%s' (see --help)\n", options.scenario.c_str());
        return 2;
      }
    } else if (arg == "--fault" && hasValue) {
      // For an unknown name faultFromName returns false and leaves the fault untouched, so the
      // process exits with status 2 before any sensor starts.
      if (!sim::faultFromName(argv[++i], &options.fault)) {
        std::fprintf(stderr, "orvex-sensor-sim: unknown fault '%s' (see --help)\n", argv[i]);
        return 2;
      }
    } else if (arg == "--wire-times" && hasValue) {
      options.wireTimesFile = argv[++i];
    } else if (arg == "--delay-ms" && hasValue) {
      options.faultDelayMs = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "orvex-sensor-sim: bad argument '%s' (see --help)\n", arg.c_str());
      return 2;
    }
  }

  // The signals are taken by sigwait below, not by a handler, so the sensor thread
  // never sees them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // This must come before start(): a new thread inherits the calling thread's mask.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  sim::VirtualSensor sensor(options);
  if (!sensor.start()) {
    std::fprintf(stderr, "orvex-sensor-sim: no pseudo-terminal available\n");
    return 1;
  }
  // The slave path is the only output on stdout and is flushed at once, so a parent reading the
  // pipe can open the port straight away.
  std::printf("%s\n", sensor.slavePath().c_str());
  std::fflush(stdout);

  int received = 0;
  // Blocks until SIGINT or SIGTERM arrives; which of the two it was does not matter.
  sigwait(&signals, &received);
  // Joins the sensor thread and closes the pseudo-terminal and any wire-times file before exiting
  // with status 0.
  sensor.stop();
  return 0;
}
