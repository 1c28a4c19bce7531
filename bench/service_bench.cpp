// Eight sensors, eight services: eight virtual sensors on pseudo-terminals (paced 19200-baud
// line), each polled by its own `orvex-zevord --modbus` process, on this machine's cores. In
// one run, in turn on the same sensors:
//   the bare blocking client on all eight at once (the rate the line allows, and its processor
//   time), one thread each;
//   the eight services, with a Modbus client reading each one's input registers over a kept
//   connection every few tens of milliseconds, as a PLC would.
// Per service: polling rate / bare client, processor time / bare client, peak resident memory,
// and the Modbus read latency while polling. Prints "figure NAME VALUE" lines.
// ORVEX_BENCH_SECONDS: the measuring window (default 60).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bare_client.h"
#include "bench/sim_process.h"

extern char** environ;

namespace {

constexpr int kSensors = 8;
constexpr double kWarmup = 1.5;  // seconds of each service left out after its first reply
constexpr double kReadsPerSecond = 5.0;  // Modbus reads of each service, as a PLC's scan might

using Clock = std::chrono::steady_clock;
double now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

double window() {
  const char* s = std::getenv("ORVEX_BENCH_SECONDS");
  const double w = s ? std::atof(s) : 60.0;
  return w > 0 ? w : 60.0;
}

// A Modbus TCP client on one kept connection: reads input registers (function 4, unit 1).
class ModbusClient {
 public:
  bool connectTo(int port) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const int one = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~ModbusClient() {
    if (m_fd >= 0) close(m_fd);
  }
  // Registers `first`.. into `out`; false on any failure.
  bool readInput(int first, int count, uint16_t* out) {
    ++m_transaction;
    const uint8_t request[12] = {static_cast<uint8_t>(m_transaction >> 8),
                                 static_cast<uint8_t>(m_transaction), 0, 0, 0, 6, 1, 4,
                                 static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first),
                                 static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    if (::write(m_fd, request, sizeof request) != static_cast<ssize_t>(sizeof request)) return false;
    uint8_t reply[260];
    const int want = 9 + 2 * count;
    int got = 0;
    while (got < want) {
      const ssize_t n = ::read(m_fd, reply + got, sizeof reply - got);
      if (n <= 0) return false;
      got += static_cast<int>(n);
      if (got >= 9 && (reply[7] & 0x80)) return false;
    }
    for (int i = 0; i < count; ++i) out[i] = static_cast<uint16_t>(reply[9 + 2 * i] << 8 | reply[10 + 2 * i]);
    return true;
  }

 private:
  int m_fd = -1;
  uint16_t m_transaction = 0;
};

// Processor seconds of all threads of `pid`, from the scheduler's own accounting (ns).
double cpuOf(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(dir + "/" + e->d_name + "/schedstat");
      double ns = 0;
      if (in >> ns) total += ns / 1e9;
    }
    closedir(d);
  }
  return total;
}

// Peak resident memory of `pid` in MB.
double peakRssMb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
  return v[i];
}

struct ServiceRun {
  pid_t pid = -1;
  int port = 0;
  ModbusClient client;
  uint32_t seq0 = 0, seq1 = 0;
  double t0 = 0, t1 = 0, cpu0 = 0, cpu1 = 0;
  double rssMb = 0;
  std::vector<double> latencyMs;
  uint32_t sequence() {
    uint16_t r[2] = {0, 0};
    return client.readInput(12, 2, r) ? (static_cast<uint32_t>(r[0]) << 16 | r[1]) : 0;
  }
};

}  // namespace

int main() {
  const double seconds = window();
  std::vector<SimProcess> sims(kSensors);
  std::vector<std::string> ptys;
  for (SimProcess& s : sims) {
    if (!s.start(ORVEX_SIM_PROGRAM, false)) return std::fprintf(stderr, "no sensor\n"), 1;
    ptys.push_back(s.ptyPath());
  }

  // The bare client on all eight sensors at once.
  std::vector<CycleRate> bare(kSensors);
  {
    std::vector<std::thread> threads;
    for (int i = 0; i < kSensors; ++i)
      threads.emplace_back([&, i] { bare[i] = BareRunLoop(ptys[i], 0.5, seconds); });
    for (std::thread& t : threads) t.join();
  }

  // The eight services.
  std::vector<ServiceRun> services(kSensors);
  for (int i = 0; i < kSensors; ++i) {
    services[i].port = FreeLoopbackPort();
    services[i].pid = SpawnProgram({ORVEX_ZEVORD_PROGRAM, "--port", ptys[i], "--modbus",
                                     std::to_string(services[i].port)}, true);
  }
  // Each must listen within 5 s and poll its sensor within 15 s (a port another program holds
  // is never polled): otherwise the run ends, and takes the services with it.
  for (ServiceRun& s : services) {
    bool up = false;
    for (int i = 0; i < 500 && !up; ++i) {
      up = s.client.connectTo(s.port);
      if (!up) usleep(10000);
    }
    for (int i = 0; i < 1500 && up && s.sequence() == 0; ++i) usleep(10000);  // its first reply
    if (!up || s.sequence() == 0) {
      std::fprintf(stderr, "a service did not %s\n", up ? "poll its sensor" : "come up");
      for (ServiceRun& t : services) kill(t.pid, SIGTERM);
      for (ServiceRun& t : services) waitpid(t.pid, nullptr, 0);
      return 1;
    }
  }
  usleep(static_cast<useconds_t>(kWarmup * 1e6));
  for (ServiceRun& s : services) {
    s.seq0 = s.sequence();
    s.t0 = now();
    s.cpu0 = cpuOf(s.pid);
  }
  // Each service is read kReadsPerSecond times a second whatever its answers take, the eight
  // spread over each period.
  const double start = now(), end = start + seconds;
  uint16_t regs[15];
  for (long k = 0;; ++k) {
    const double due = start + k / (kReadsPerSecond * kSensors);
    if (due >= end) break;
    const double wait = due - now();
    if (wait > 0) usleep(static_cast<useconds_t>(wait * 1e6));
    ServiceRun& s = services[k % kSensors];
    const double t = now();
    if (s.client.readInput(0, 15, regs)) s.latencyMs.push_back((now() - t) * 1000.0);
  }
  for (ServiceRun& s : services) {
    s.cpu1 = cpuOf(s.pid);
    s.seq1 = s.sequence();
    s.t1 = now();
    s.rssMb = peakRssMb(s.pid);
  }
  for (ServiceRun& s : services) kill(s.pid, SIGTERM);
  for (ServiceRun& s : services) waitpid(s.pid, nullptr, 0);

  std::printf("eight sensors, paced line, %.0f s windows, %u cores\n", seconds,
              std::thread::hardware_concurrency());
  std::vector<double> all;
  double worstRate = 1e9, worstCpu = 0, worstRss = 0;
  for (int i = 0; i < kSensors; ++i) {
    const ServiceRun& s = services[i];
    const double rate = (s.seq1 - s.seq0) / (s.t1 - s.t0);
    const double cpuShare = (s.cpu1 - s.cpu0) / (s.t1 - s.t0);
    const double bareCpuShare = bare[i].seconds > 0 ? bare[i].threadCpu / bare[i].seconds : 0;
    const double rateRatio = bare[i].perSecond() > 0 ? rate / bare[i].perSecond() : 0;
    const double cpuRatio = bareCpuShare > 0 ? cpuShare / bareCpuShare : 0;
    worstRate = std::min(worstRate, rateRatio);
    worstCpu = std::max(worstCpu, cpuRatio);
    worstRss = std::max(worstRss, s.rssMb);
    all.insert(all.end(), s.latencyMs.begin(), s.latencyMs.end());
    std::printf("  service %d: %6.2f/s vs bare %6.2f/s (%.3f); processor %.3f %% vs bare %.3f %%"
                " of a core (%.2f x); peak RSS %.1f MB; Modbus read %.2f ms median, %.2f ms p99"
                " (%zu reads)\n",
                i + 1, rate, bare[i].perSecond(), rateRatio, 100 * cpuShare, 100 * bareCpuShare,
                cpuRatio, s.rssMb, percentile(s.latencyMs, 0.5), percentile(s.latencyMs, 0.99),
                s.latencyMs.size());
    std::printf("figure rate_vs_bare_s%d %.4f\n", i + 1, rateRatio);
    std::printf("figure cpu_vs_bare_s%d %.3f\n", i + 1, cpuRatio);
    std::printf("figure peak_rss_mb_s%d %.2f\n", i + 1, s.rssMb);
  }
  std::printf("figure rate_vs_bare_worst %.4f\n", worstRate);
  std::printf("figure cpu_vs_bare_worst %.3f\n", worstCpu);
  std::printf("figure peak_rss_mb_worst %.2f\n", worstRss);
  std::printf("figure modbus_read_ms_median %.3f\n", percentile(all, 0.5));
  std::printf("figure modbus_read_ms_p99 %.3f\n", percentile(all, 0.99));
  std::printf("figure modbus_reads %zu\n", all.size());
  return 0;
}
