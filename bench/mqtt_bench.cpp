// Four sensors, four publishers, one broker: four virtual sensors on pseudo-terminals (paced
// 19200-baud line), each polled by its own `orvex-zevor monitor --mqtt` process, all
// publishing to one mosquitto broker on 127.0.0.1. In one run, in turn on the same sensors:
//   the bare client on all four at once (the rate the line allows),
//   four monitors publishing, with a subscriber taking every value,
//   four monitors without --mqtt (the processor time publishing adds).
// Prints "figure NAME VALUE" lines for bench/mqtt_median.sh.
#include <mosquitto.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bare_client.h"
#include "bench/sim_process.h"

extern char** environ;

namespace {

constexpr int kSensors = 4;
// Added to every monitor's --seconds and used as the cut on the CSV seconds column: with a 10 s
// window each monitor runs 11.5 s, and rows stamped before 1.5 are dropped.
constexpr double kWarmup = 1.5;  // seconds of each monitor left out (start-up, identification)

// Reads the window unscaled, in seconds; unset, unparsable (atof gives 0) or non-positive values
// fall back to 10.
double window() {
  const char* s = std::getenv("ORVEX_BENCH_SECONDS");
  const double w = s ? std::atof(s) : 10.0;
  return w > 0 ? w : 10.0;
}

// Uses the system clock, not a steady one, because it is subtracted from the received_us number
// another process writes into each payload, and the two only compare if both count microseconds
// since the same epoch.
long long wallMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Runs mosquitto as a child on a free loopback port, with its config in a fresh temporary
// directory; the destructor sends SIGTERM, reaps it, then deletes the config and directory.
struct Broker {
  pid_t pid = -1;
  int port = 0;
  std::string dir;
  bool start() {
    char tmpl[] = "/tmp/orvex-mqtt-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    dir = tmpl;
    port = FreeLoopbackPort();
    const passwd* pw = getpwuid(getuid());
    std::ofstream(dir + "/m.conf") << "listener " << port << " 127.0.0.1\n"
                                   << "allow_anonymous true\nlog_dest none\n"
                                   << "user " << (pw ? pw->pw_name : "root") << "\n";
    // A positive pid only means the spawn worked, not that the broker listens yet;
    // Subscriber::start retries its connect for that.
    pid = SpawnProgram({"/usr/sbin/mosquitto", "-c", dir + "/m.conf"});
    return pid > 0;
  }
  ~Broker() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::remove((dir + "/m.conf").c_str());
    rmdir(dir.c_str());
  }
};

// Takes every value and notes how long after the tool took its reply it arrived.
struct Subscriber {
  mosquitto* mosq = nullptr;
  std::mutex mutex;
  std::vector<double> latencyMs;
  bool subscribed = false;
  bool start(int port) {
    // The callbacks reach this Subscriber through the userdata pointer and run on mosquitto's loop
    // thread, so the object must stay at this address while the loop runs, and shared fields go
    // under the mutex.
    mosq = mosquitto_new(nullptr, true, this);
    mosquitto_subscribe_callback_set(mosq, [](mosquitto*, void* self, int, int, const int*) {
      auto* s = static_cast<Subscriber*>(self);
      std::lock_guard<std::mutex> lock(s->mutex);
      s->subscribed = true;
    });
    mosquitto_message_callback_set(mosq, [](mosquitto*, void* self, const mosquitto_message* m) {
      const long long now = wallMicros();
      const char* p = static_cast<const char*>(m->payload);
      const std::string text(p, static_cast<size_t>(m->payloadlen));
      const size_t at = text.find("\"received_us\":");
      if (std::strstr(m->topic, "/values") == nullptr || at == std::string::npos) return;
      // 14 is the length of the "received_us": key, so atoll reads the number right after it; a
      // stamp of 1000000 seen at 1002500 records 2.5 ms.
      const long long received = std::atoll(text.c_str() + at + 14);
      auto* s = static_cast<Subscriber*>(self);
      std::lock_guard<std::mutex> lock(s->mutex);
      s->latencyMs.push_back((now - received) / 1000.0);
    });
    // Up to 200 tries 10 ms apart, about 2 s; a last failure is not checked here and shows up as
    // no subscribe acknowledgement below.
    for (int i = 0; i < 200; ++i) {  // the broker needs a moment to listen
      if (mosquitto_connect(mosq, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS) break;
      usleep(10000);
    }
    mosquitto_subscribe(mosq, nullptr, "bench/#", 0);
    mosquitto_loop_start(mosq);
    // Waits up to about 5 s for the subscribe acknowledgement, so no monitor starts publishing
    // before the subscriber can count its values.
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (subscribed) return true;
      }
      usleep(10000);
    }
    return false;
  }
  ~Subscriber() {
    if (!mosq) return;
    mosquitto_disconnect(mosq);
    mosquitto_loop_stop(mosq, true);
    mosquitto_destroy(mosq);
  }
};

struct MonitorRun {
  double perSecond = 0;  // replies a second after the warm-up, from the CSV's seconds column
  double cpuShare = 0;   // processor time of the process / its run time
};

// Four monitors at once, one per sensor; with `mqttUrl` each publishes.
std::vector<MonitorRun> runMonitors(const std::vector<std::string>& ptys, double seconds,
                                    const std::string& mqttUrl) {
  std::vector<pid_t> pids;
  std::vector<std::string> csvs;
  const std::string total = std::to_string(kWarmup + seconds);
  for (int i = 0; i < kSensors; ++i) {
    // The bench's own pid in each name keeps two concurrent runs from sharing CSV files.
    csvs.push_back("/tmp/orvex-mqtt-bench-" + std::to_string(getpid()) + "-" +
                   std::to_string(i) + ".csv");
    std::vector<std::string> args = {ORVEX_ZEVOR_PROGRAM, "monitor", "--port", ptys[i],
                                     "--seconds", total, "--csv", csvs[i]};
    if (!mqttUrl.empty()) {
      args.insert(args.end(), {"--mqtt", mqttUrl, "--mqtt-id", "s" + std::to_string(i + 1)});
    }
    // All four are spawned before any is waited for, so they poll their sensors at the same time.
    pids.push_back(SpawnProgram(args));
  }
  std::vector<MonitorRun> out(kSensors);
  for (int i = 0; i < kSensors; ++i) {
    int status = 0;
    rusage ru{};
    // wait4 returns this child's own resource usage; waiting in index order costs nothing, since
    // each monitor stops on its own --seconds.
    wait4(pids[i], &status, 0, &ru);
    const double cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
                       ru.ru_stime.tv_usec / 1e6;
    // Divides by the requested run time, not the measured one: 0.23 s of processor time over 11.5
    // s gives 0.02, 2 % of a core.
    out[i].cpuShare = cpu / (kWarmup + seconds);
    std::ifstream in(csvs[i]);
    std::string line;
    std::getline(in, line);
    double first = -1, last = -1;
    long rows = 0;
    while (std::getline(in, line)) {
      const size_t c = line.find(',');
      // Parses the text after the first comma, the second column, as the reply's seconds.
      const double t = std::atof(line.c_str() + c + 1);
      if (t < kWarmup) continue;
      if (first < 0) first = t;
      last = t;
      ++rows;
    }
    std::remove(csvs[i].c_str());
    // Counts intervals between the first and last kept rows: 101 rows from 1.5 to 11.5 give 100 /
    // 10 = 10 a second; otherwise perSecond stays 0.
    if (rows > 1 && last > first) out[i].perSecond = (rows - 1) / (last - first);
  }
  return out;
}

// Nearest rank on a sorted copy: the index p·(n−1) rounded, capped at n−1; for n = 200 and p =
// 0.99 that is 197.51, truncated to 197.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace

int main() {
  mosquitto_lib_init();
  const double seconds = window();
  Broker broker;
  std::vector<SimProcess> sims(kSensors);
  std::vector<std::string> ptys;
  if (!broker.start()) return std::fprintf(stderr, "no broker\n"), 1;
  for (SimProcess& s : sims) {
    if (!s.start(ORVEX_SIM_PROGRAM, false)) return std::fprintf(stderr, "no sensor\n"), 1;
    ptys.push_back(s.ptyPath());
  }
  Subscriber subscriber;
  if (!subscriber.start(broker.port)) return std::fprintf(stderr, "no subscriber\n"), 1;
  const std::string url = "mqtt://127.0.0.1:" + std::to_string(broker.port) + "/bench";

  // The bare client on all four sensors at once.
  std::vector<CycleRate> bare(kSensors);
  {
    std::vector<std::thread> threads;
    for (int i = 0; i < kSensors; ++i)
      threads.emplace_back([&, i] { bare[i] = BareRunLoop(ptys[i], 0.5, seconds); });
    for (std::thread& t : threads) t.join();
  }
  // Bare client, publishing monitors, then plain monitors run one after another on the same four
  // sensors.
  const std::vector<MonitorRun> published = runMonitors(ptys, seconds, url);
  const std::vector<MonitorRun> plain = runMonitors(ptys, seconds, "");

  std::printf("four sensors, paced line, %.0f s windows; broker 127.0.0.1:%d\n", seconds,
              broker.port);
  // worst starts far above any percentage so the first sensor's ratio replaces it.
  double worst = 1e9, addedSum = 0;
  for (int i = 0; i < kSensors; ++i) {
    const double ratio =
        bare[i].perSecond() > 0 ? 100 * published[i].perSecond / bare[i].perSecond() : 0;
    // Percentage points of a core that publishing adds, from the same sensor's two monitor runs.
    const double added = 100 * (published[i].cpuShare - plain[i].cpuShare);
    worst = std::min(worst, ratio);
    addedSum += added;
    std::printf("  sensor %d: bare %6.2f/s, publishing %6.2f/s (%.1f %%), without --mqtt %6.2f/s;"
                " processor %.2f %% vs %.2f %% of a core\n",
                i + 1, bare[i].perSecond(), published[i].perSecond, ratio, plain[i].perSecond,
                100 * published[i].cpuShare, 100 * plain[i].cpuShare);
    std::printf("figure rate_publishing_vs_bare_pct_s%d %.2f\n", i + 1, ratio);
  }
  std::vector<double> latency;
  {
    // Copied under the lock because the loop thread keeps running until the subscriber is
    // destroyed.
    std::lock_guard<std::mutex> lock(subscriber.mutex);
    latency = subscriber.latencyMs;
  }
  std::printf("figure rate_publishing_vs_bare_pct_worst %.2f\n", worst);
  std::printf("figure cpu_added_by_publishing_pct_of_core %.3f\n", addedSum / kSensors);
  std::printf("figure latency_reply_to_subscriber_ms_median %.3f\n", percentile(latency, 0.5));
  std::printf("figure latency_reply_to_subscriber_ms_p99 %.3f\n", percentile(latency, 0.99));
  std::printf("figure values_received %zu\n", latency.size());
  mosquitto_lib_cleanup();
  return 0;
}
