// The `monitor` sub-command as a script runs it: the built program as a child process,
// writing CSV to a file, against the virtual sensor as a process of its own. On the paced
// line its rate of replies is set next to the bare client's on the same sensor; on the
// instant line it states how many cycles a second the tool itself manages.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bare_client.h"
#include "bench/sim_process.h"

extern char** environ;

namespace {

double window(double seconds) {
  const char* s = std::getenv("ORVEX_BENCH_SECONDS");
  const double scale = s ? std::atof(s) / 10.0 : 1.0;
  return seconds * (scale > 0 ? scale : 1.0);
}

struct MonitorRate {
  long rows = 0;      // CSV lines inside the measuring window
  double seconds = 0;
  double perSecond() const { return seconds > 0 ? (rows - 1) / seconds : 0; }
};

// Runs `orvex-zevor monitor --seconds (warmup + seconds) --csv FILE` on `pty` and measures the
// replies whose time stamp lies after `warmup`, by the CSV's own seconds column.
bool runMonitor(const std::string& pty, double warmup, double seconds, MonitorRate* out) {
  char csv[] = "/tmp/orvex-monitor-bench-XXXXXX";
  const int fd = mkstemp(csv);
  if (fd < 0) return false;
  close(fd);
  const std::string total = std::to_string(warmup + seconds);
  std::vector<std::string> args = {ORVEX_ZEVOR_PROGRAM, "monitor", "--port", pty, "--seconds",
                                   total, "--csv", csv};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;

  std::ifstream in(csv);
  std::string line;
  std::getline(in, line);  // header
  double first = -1, last = -1;
  long rows = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string clock, secs;
    std::getline(f, clock, ',');
    std::getline(f, secs, ',');
    const double t = std::atof(secs.c_str());
    if (t < warmup) continue;
    if (first < 0) first = t;
    last = t;
    ++rows;
  }
  std::remove(csv);
  out->rows = rows;
  out->seconds = last - first;
  return rows > 1;
}

// Bare client and monitor take turns on the same sensor, a few windows each, so that a change
// in the machine's load during the run falls on both alike.
void BM_MonitorPacedLine(benchmark::State& state) {
  SimProcess sim;
  if (!sim.start(ORVEX_SIM_PROGRAM, false)) return state.SkipWithError("no virtual sensor");
  constexpr int kRounds = 3;
  for (auto _ : state) {
    long bareCycles = 0, toolIntervals = 0;
    double bareSeconds = 0, toolSeconds = 0;
    for (int round = 0; round < kRounds; ++round) {
      const CycleRate bare = BareRunLoop(sim.ptyPath(), 0.5, window(10) / kRounds);
      MonitorRate tool;
      if (!runMonitor(sim.ptyPath(), 1.0, window(10) / kRounds, &tool))
        return state.SkipWithError("monitor failed");
      bareCycles += bare.cycles;
      bareSeconds += bare.seconds;
      toolIntervals += tool.rows - 1;
      toolSeconds += tool.seconds;
    }
    const double barePerSecond = bareSeconds > 0 ? bareCycles / bareSeconds : 0;
    const double toolPerSecond = toolSeconds > 0 ? toolIntervals / toolSeconds : 0;
    const double ratio = barePerSecond > 0 ? toolPerSecond / barePerSecond : 0;
    state.SetIterationTime(toolPerSecond > 0 ? 1.0 / toolPerSecond : 0);
    state.counters["monitor_cycles_per_s"] = toolPerSecond;
    state.counters["bare_cycles_per_s"] = barePerSecond;
    state.counters["ratio_pct"] = 100.0 * ratio;
    std::printf("\nmonitor --csv FILE, paced line (19200 baud), %d turns each\n"
                "  monitor:     %8.2f cycles/s (%ld cycles in %.2f s)\n"
                "  bare client: %8.2f cycles/s (%ld cycles in %.2f s)\n"
                "  ratio monitor/bare: %.1f %%\n\n",
                kRounds, toolPerSecond, toolIntervals, toolSeconds, barePerSecond, bareCycles,
                bareSeconds, 100.0 * ratio);
    std::fflush(stdout);
  }
}

void BM_MonitorInstantLine(benchmark::State& state) {
  SimProcess sim;
  if (!sim.start(ORVEX_SIM_PROGRAM, true)) return state.SkipWithError("no virtual sensor");
  for (auto _ : state) {
    MonitorRate tool;
    if (!runMonitor(sim.ptyPath(), 1.0, window(5), &tool))
      return state.SkipWithError("monitor failed");
    state.SetIterationTime(tool.perSecond() > 0 ? 1.0 / tool.perSecond() : 0);
    state.counters["monitor_cycles_per_s"] = tool.perSecond();
    std::printf("\nmonitor --csv FILE, instant sensor\n"
                "  monitor: %8.1f cycles/s (%ld replies in %.2f s)\n\n",
                tool.perSecond(), tool.rows, tool.seconds);
    std::fflush(stdout);
  }
}

BENCHMARK(BM_MonitorPacedLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonitorInstantLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
