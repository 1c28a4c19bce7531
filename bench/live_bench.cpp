// Live-monitoring benchmarks. Against the paced virtual sensor (a 19200-baud line) and the
// instant one, the tool's run loop and video loop are measured next to a bare client doing the
// same exchanges on the same sensor in the same run: cycle rates, processor time, and the
// turnaround from a reply's last byte to the next request's first byte, which the sensor
// stamps. The sensor runs as a process of its own, so the processor time taken on this
// process is the tool's alone, and nothing is subtracted from it. Lines starting with
// "figure" carry the numbers for bench/median.sh.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "state/controls.h"
#include "state/globals.h"
#include "app/startup.h"
#include "bench/bare_client.h"
#include "bench/sim_process.h"
#include "bench/wire_times.h"
#include "monitor/bar_graph.h"
#include "monitor/strip_chart.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "platform/widgets/widgets_ui.h"

namespace {

constexpr int kRunCycleBytes = 36;         // one raw request
constexpr int kVideoCycleBytes = 5 * 36;   // one raw request and four block requests

// Seconds of each measuring window; ORVEX_BENCH_SECONDS scales them.
double window(double seconds) {
  const char* s = std::getenv("ORVEX_BENCH_SECONDS");
  const double scale = s ? std::atof(s) / 10.0 : 1.0;
  return seconds * (scale > 0 ? scale : 1.0);
}

// Processor time of the process (RUSAGE_SELF) or of the calling thread (RUSAGE_THREAD).
double cpuSeconds(int who = RUSAGE_SELF) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;  // kilobytes on Linux
}

struct ToolRun {
  double cycles = 0;
  double seconds = 0;
  double cpu = 0;
  long wakeUps = 0;
  double from = 0, to = 0;  // the measuring window, monotonic seconds
  std::vector<double> cpuEachSecond;  // share of a core in each whole second of the window
  double perSecond() const { return seconds > 0 ? cycles / seconds : 0; }
  double cpuShare() const { return seconds > 0 ? cpu / seconds : 0; }
  double cpuPerCycle() const { return cycles > 0 ? cpu / cycles : 0; }
};

// Presses `button` and lets its loop run; the window starts after `warmup` and lasts
// `seconds`, then Stop is pressed. Cycles are counted by the bytes the loop writes.
ToolRun runToolLoop(int button, int cycleBytes, double warmup, double seconds) {
  ToolRun r;
  long long bytes0 = 0;
  double t0 = 0, cpu0 = 0;
  long wake0 = 0;
  QTimer perSecond;
  double lastCpu = 0, lastT = 0;
  QObject::connect(&perSecond, &QTimer::timeout, [&] {
    const double c = cpuSeconds(), t = Timer();
    r.cpuEachSecond.push_back((c - lastCpu) / (t - lastT));
    lastCpu = c;
    lastT = t;
  });
  QTimer::singleShot(static_cast<int>(warmup * 1000), [&] {
    bytes0 = ComBytesWritten(com);
    r.from = MonotonicSeconds();
    cpu0 = lastCpu = cpuSeconds();
    wake0 = WakeUpsSoFar();
    t0 = lastT = Timer();
    perSecond.start(1000);
  });
  QTimer::singleShot(static_cast<int>((warmup + seconds) * 1000), [&] {
    r.seconds = Timer() - t0;
    r.to = MonotonicSeconds();
    r.cpu = cpuSeconds() - cpu0;
    r.wakeUps = WakeUpsSoFar() - wake0;
    r.cycles = static_cast<double>(ComBytesWritten(com) - bytes0) / cycleBytes;
    perSecond.stop();
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_COMMIT);
  });
  SimulateCtrlEvent(pHandle, button, EVENT_COMMIT);
  return r;
}

// The tool started on the simulator's terminal, ended with the benchmark; a failed start
// ends the benchmark with an error.
class Tool {
 public:
  Tool(benchmark::State& state, const std::string& pty) {
    StartOptions o;
    o.ports = {pty};
    o.layoutFile = ORVEX_SOURCE_DIR "/app/ORVEXDizuzO300.uir";
    m_ok = StartTool(o) == 0;
    if (!m_ok) state.SkipWithError("the tool did not start");
  }
  ~Tool() {
    if (m_ok) EndTool();
    ResetUserInterface();
  }
  bool ok() const { return m_ok; }

 private:
  bool m_ok = false;
};

const char* kSimProgram = ORVEX_SIM_PROGRAM;

// Where the sensor notes the times of the requests and replies.
std::string wireTimesPath() { return "/tmp/orvex-bench-wire-" + std::to_string(getpid()) + ".txt"; }

// Starts the virtual sensor (paced, or instant), noting its wire times; false, with the
// benchmark ended with an error, when it does not start.
bool startSim(benchmark::State& state, SimProcess& sim, bool instant) {
  std::remove(wireTimesPath().c_str());
  if (sim.start(kSimProgram, instant, wireTimesPath())) return true;
  state.SkipWithError("cannot start the virtual sensor");
  return false;
}

void figure(const char* key, const char* name, double value) {
  std::printf("figure %s.%s %.4f\n", key, name, value);
}

// The turnaround of the tool and of the bare client in their windows; call once the sensor
// has stopped (its file is complete then).
void reportTurnaround(benchmark::State& state, const char* key, const ToolRun& tool, const CycleRate& bare,
                      int order) {
  const Turnaround t = MeasureTurnaround(wireTimesPath(), tool.from, tool.to, order);
  const Turnaround b = MeasureTurnaround(wireTimesPath(), bare.from, bare.to, order);
  std::remove(wireTimesPath().c_str());
  std::printf("  turnaround, reply's last byte to the next request's first byte (median, 90th percentile):\n");
  std::printf("    tool:        %.3f ms, %.3f ms (%d requests)\n", 1e3 * t.median, 1e3 * t.p90, t.count);
  std::printf("    bare client: %.3f ms, %.3f ms (%d requests)\n", 1e3 * b.median, 1e3 * b.p90, b.count);
  state.counters["turnaround_ms"] = 1e3 * t.median;
  state.counters["bare_turnaround_ms"] = 1e3 * b.median;
  figure(key, "tool_turnaround_ms", 1e3 * t.median);
  figure(key, "bare_turnaround_ms", 1e3 * b.median);
  figure(key, "turnaround_ratio", b.median > 0 ? t.median / b.median : 0);
  std::fflush(stdout);
}

void report(benchmark::State& state, const char* key, const char* what, const ToolRun& tool,
            const CycleRate* bare) {
  state.counters["tool_cycles_per_s"] = tool.perSecond();
  state.counters["cpu_pct_of_core"] = 100.0 * tool.cpuShare();
  state.counters["cpu_us_per_cycle"] = 1e6 * tool.cpuPerCycle();
  state.counters["peak_rss_MB"] = peakMegabytes();
  std::printf("\n%s\n", what);
  std::printf("  tool:        %8.2f cycles/s (%.1f cycles in %.2f s)\n", tool.perSecond(), tool.cycles,
              tool.seconds);
  if (bare) {
    const double ratio = bare->perSecond() > 0 ? tool.perSecond() / bare->perSecond() : 0;
    state.counters["bare_cycles_per_s"] = bare->perSecond();
    state.counters["ratio_pct"] = 100.0 * ratio;
    std::printf("  bare client: %8.2f cycles/s (%ld cycles in %.2f s)\n", bare->perSecond(), bare->cycles,
                bare->seconds);
    std::printf("  ratio tool/bare: %.1f %%\n", 100.0 * ratio);
    std::printf("  bare client processor time: %.2f %% of one core (blocking reads, no user interface)\n",
                100.0 * bare->cpuShare());
    state.counters["bare_cpu_pct_of_core"] = 100.0 * bare->cpuShare();
    figure(key, "bare_cycles_per_s", bare->perSecond());
    figure(key, "rate_ratio_pct", 100.0 * ratio);
    figure(key, "bare_cpu_pct", 100.0 * bare->cpuShare());
    figure(key, "cpu_ratio", bare->cpuShare() > 0 ? tool.cpuShare() / bare->cpuShare() : 0);
    figure(key, "bare_wakeups_per_cycle", bare->cycles > 0 ? double(bare->wakeUps) / bare->cycles : 0);
  }
  figure(key, "tool_cycles_per_s", tool.perSecond());
  figure(key, "tool_cpu_pct", 100.0 * tool.cpuShare());
  figure(key, "tool_wakeups_per_cycle", tool.cycles > 0 ? tool.wakeUps / tool.cycles : 0);
  figure(key, "tool_cpu_us_per_cycle", 1e6 * tool.cpuPerCycle());
  std::printf("  tool processor time: %.2f %% of one core, %.1f us per cycle\n", 100.0 * tool.cpuShare(),
              1e6 * tool.cpuPerCycle());
  std::printf("  each second:");
  for (double c : tool.cpuEachSecond) std::printf(" %.1f", 100 * c);
  std::printf("\n");
  std::printf("  peak memory (ru_maxrss): %.1f MB\n\n", peakMegabytes());
  std::fflush(stdout);
}

// kMinimized: the tool's window is minimized while the loop runs, so nothing is drawn. What is
// left is the loop's own cost: the line, the decoding and the books it keeps per reply.
template <bool kVideo, bool kMinimized = false>
void BM_PacedLine(benchmark::State& state) {
  SimProcess sim;
  if (!startSim(state, sim, false)) return;
  const char* key = kMinimized ? (kVideo ? "video_paced_min" : "run_paced_min") : kVideo ? "video_paced" : "run_paced";
  for (auto _ : state) {
    // The bare client first, alone on the line, then the tool on the same sensor.
    const CycleRate bare = kVideo ? BareVideoLoop(sim.ptyPath(), 1.0, window(15))
                                  : BareRunLoop(sim.ptyPath(), 0.5, window(10));
    ToolRun run;
    {
      Tool tool(state, sim.ptyPath());
      if (!tool.ok()) return;
      if (kMinimized) PanelWidget(pHandle)->window()->showMinimized();
      run = kVideo ? runToolLoop(PANEL_BTNVideo, kVideoCycleBytes, 1.0, window(15))
                   : runToolLoop(PANEL_BTNRun, kRunCycleBytes, 0.5, window(10));
    }
    state.SetIterationTime(run.cycles > 0 ? run.seconds / run.cycles : 0);
    report(state, key,
           kMinimized ? (kVideo ? "Video loop, paced line, window minimized" : "Run loop, paced line, window minimized")
           : kVideo   ? "Video loop, paced line (19200 baud)"
                      : "Run loop, paced line (19200 baud)",
           run, &bare);
    sim.stop();
    // The run loop's turnaround is from a raw reply to the next raw request; the video loop's
    // counts every request (the block requests follow each other too).
    reportTurnaround(state, key, run, bare, kVideo ? 0 : 8);
  }
}

void BM_RunLoopInstant(benchmark::State& state) {
  SimProcess sim;
  if (!startSim(state, sim, true)) return;
  for (auto _ : state) {
    const CycleRate bare = BareRunLoop(sim.ptyPath(), 0.5, window(5));
    ToolRun run;
    {
      Tool tool(state, sim.ptyPath());
      if (!tool.ok()) return;
      run = runToolLoop(PANEL_BTNRun, kRunCycleBytes, 0.5, window(5));
    }
    state.SetIterationTime(run.cycles > 0 ? run.seconds / run.cycles : 0);
    report(state, "run_instant", "Run loop, instant sensor (the tool's own cost per cycle)", run, &bare);
    sim.stop();
    reportTurnaround(state, "run_instant", run, bare, 8);
  }
}

// One reply shown and painted; a function of its own, so that a profiler can count just this.
template <class Show, class Paint>
__attribute__((noinline)) void showAndPaint(Show& show, Paint& paint, int k) {
  show(k);
  QThread::msleep(20);  // the replot and paint pacing is due by then
  paint();
}

// What showing one reply costs: the indicators, bar graph and strip chart are given the values
// of a moving object, the window is painted, and the thread's processor time is counted
// without any line or wait (the pause between replies is a sleep, which costs nothing).
void BM_DrawPerReply(benchmark::State& state) {
  SimProcess sim;
  if (!startSim(state, sim, true)) return;
  Tool tool(state, sim.ptyPath());
  if (!tool.ok()) return;
  SetCtrlVal(pHandle, PANEL_BINSWStripZoom, 1);
  SetCtrlAttribute(pHandle, PANEL_GRAPHVideo, ATTR_VISIBLE, 0);
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_VISIBLE, 1);
  auto paintAll = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  auto showReply = [](int k) {
    Ledge = static_cast<uint16_t>(300 + (k * 7) % 200);
    Redge = static_cast<uint16_t>(Ledge + 150 + (k * 3) % 40);
    Mvalue = static_cast<uint16_t>((Ledge + Redge) / 2);
    edcnt = 2;
    mvstart = Ledge;
    mvend = Redge;
    anaMax = static_cast<uint16_t>(Mvalue + 20);
    anaMin = static_cast<uint16_t>(Mvalue - 20);
    umValue = Mvalue * 30;
    PlotVIDEOBarGraph();
    PlotRAWGraphX8();
  };
  for (int k = 0; k < 20; ++k) {  // warm caches, fill the history
    showReply(k);
    QThread::msleep(20);
    paintAll();
  }
  int k = 20;
  std::vector<double> each;
  for (auto _ : state) {
    const double c0 = cpuSeconds(RUSAGE_THREAD);
    showAndPaint(showReply, paintAll, k++);
    const double c = cpuSeconds(RUSAGE_THREAD) - c0;
    each.push_back(c);
    state.SetIterationTime(c);
  }
  // The median: a reply that happens to meet a busy moment of the machine does not move it.
  std::sort(each.begin(), each.end());
  const double median = each.empty() ? 0 : each[each.size() / 2];
  state.counters["cpu_us_per_reply"] = 1e6 * median;
  state.counters["cpu_pct_at_26_per_s"] = 100.0 * 26.0 * median;
  figure("draw", "cpu_us_per_reply", 1e6 * median);
}

// What one drawing of the strip chart costs with `samples` samples at 26.7 a second in the
// history chosen by `choice` (0: 10 s, 3: 1 h): a new sample comes, the chart is given its
// traces, the plot is redrawn and painted; the thread's processor time of that alone. The
// history is thinned to the plot's width, so an hour should cost what 100 samples do. With
// analog-output mode 2 the output trace is a second noisy line of its own.
void BM_StripDraw(benchmark::State& state, int choice, int samples, int outputMode,
                  const char* key) {
  SimProcess sim;
  if (!startSim(state, sim, true)) return;
  Tool tool(state, sim.ptyPath());
  if (!tool.ok()) return;
  SetCtrlAttribute(pHandle, PANEL_GRAPHVideo, ATTR_VISIBLE, 0);
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_VISIBLE, 1);
  SetCtrlVal(pHandle, PANEL_BINSWStripZoom, 1);
  SetCtrlVal(pHandle, PANEL_RINGStripHistory, choice);
  SimulateCtrlEvent(pHandle, PANEL_RINGStripHistory, EVENT_COMMIT);
  ccdvirtpixel = 1024;
  parameter[9] = 500;
  parameter[10] = 40;
  parameter[13] = outputMode;  // 0: the output is the measured value; 2: its held maximum
  const double step = 1 / 26.7;
  double t = Timer() - samples * step;
  int k = 0;
  // A slow drift with noise and now and then a value out of tolerance.
  auto sample = [&] {
    Mvalue = static_cast<uint16_t>(500 + 25 * std::sin(k * 0.002) + (k * 7919) % 23 - 11 +
                                   (k % 997 == 0 ? 60 : 0));
    anaMax = static_cast<uint16_t>(Mvalue + 10);
    PushRAWSampleAt(t);
    t += step;
    ++k;
  };
  while (k < samples) sample();
  auto paintAll = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  auto showSample = [&](int) {
    sample();
    DrawRAWStrip();
  };
  for (int i = 0; i < 20; ++i) {  // warm caches
    showSample(i);
    QThread::msleep(20);
    paintAll();
  }
  std::vector<double> each;
  for (auto _ : state) {
    const double c0 = cpuSeconds(RUSAGE_THREAD);
    showAndPaint(showSample, paintAll, k);
    const double c = cpuSeconds(RUSAGE_THREAD) - c0;
    each.push_back(c);
    state.SetIterationTime(c);
  }
  std::sort(each.begin(), each.end());
  const double median = each.empty() ? 0 : each[each.size() / 2];
  state.counters["cpu_us_per_draw"] = 1e6 * median;
  state.counters["samples"] = StripHistory().count;
  figure(key, "cpu_us_per_draw", 1e6 * median);
}

// A polling loop with nothing to do: what the wait itself costs, per second.
void BM_IdleWait(benchmark::State& state) {
  for (auto _ : state) {
    const double cpu0 = cpuSeconds(), t0 = Timer();
    long passes = 0;
    while (Timer() - t0 < 2.0) {
      ProcessSystemEvents();
      ++passes;
    }
    const double seconds = Timer() - t0;
    state.SetIterationTime(seconds / passes);
    state.counters["passes_per_s"] = passes / seconds;
    state.counters["cpu_pct_of_core"] = 100.0 * (cpuSeconds() - cpu0) / seconds;
    figure("idle", "passes_per_s", passes / seconds);
    figure("idle", "cpu_pct", 100.0 * (cpuSeconds() - cpu0) / seconds);
  }
}

}  // namespace

BENCHMARK(BM_IdleWait)->Name("IdleWait")->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StripDraw, hundred, 0, 100, 0, "strip_100_samples")->Name("StripDraw/100Samples")->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StripDraw, hour, 3, 96120, 0, "strip_1_hour")->Name("StripDraw/OneHour")->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StripDraw, hundredMax, 0, 100, 2, "strip_100_samples_output_max")->Name("StripDraw/100SamplesOutputMax")->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StripDraw, hourMax, 3, 96120, 2, "strip_1_hour_output_max")->Name("StripDraw/OneHourOutputMax")->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPerReply)->Name("DrawPerReply")->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PacedLine, false)->Name("RunLoop/PacedLine")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PacedLine, true)->Name("VideoLoop/PacedLine")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PacedLine, false, true)->Name("RunLoop/PacedLineMinimized")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopInstant)->Name("RunLoop/InstantSensor")->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // The figures are taken on the offscreen platform unless told otherwise.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  UseWidgetsUserInterface();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
