/*
 * Measures how many request cycles a plain POSIX client gets through on the sensor's
 * pseudo-terminal. Line opens the path raw at 19200 baud; each exchange writes one encoded
 * request, then polls and reads until the expected reply bytes arrive or 1.5 s pass. measure runs
 * a cycle through a warm-up, then counts cycles for the given seconds while sampling processor
 * time, voluntary context switches and monotonic stamps.
 */
#include "bench/bare_client.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>

#include "bench/wire_times.h"
#include "core/frame_codec.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double cpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

double processCpuSeconds() { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

class Line {
 public:
  explicit Line(const std::string& path) {
    // O_NONBLOCK lets read return at once; poll does the waiting. On failure m_fd stays negative,
    // ok() is false and the terminal set-up is skipped.
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) return;
    termios t{};
    tcgetattr(m_fd, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    tcsetattr(m_fd, TCSANOW, &t);
    tcflush(m_fd, TCIOFLUSH);
  }
  ~Line() {
    if (m_fd >= 0) ::close(m_fd);
  }
  bool ok() const { return m_fd >= 0; }

  // Sends one request and waits (1.5 s at most, as the tool does) for `replyBytes` bytes.
  bool exchange(uint16_t order, uint16_t sub, uint16_t source, int replyBytes) {
    // Only the first payload word is set (to source); the rest are zero.
    uint16_t payload[frame::kPayloadWords] = {source};
    uint8_t request[frame::kFrameBytes];
    frame::EncodeRequest(request, order, sub, payload);
    if (::write(m_fd, request, sizeof request) != static_cast<ssize_t>(sizeof request)) return false;
    uint8_t reply[256];
    int got = 0;
    const Clock::time_point start = Clock::now();
    while (got < replyBytes) {
      // Budget left in ms: 1.2 s after start, left is 300 and poll waits at most that.
      const int left = 1500 - static_cast<int>(since(start) * 1000);
      if (left <= 0) return false;
      pollfd p{m_fd, POLLIN, 0};
      // A poll timeout or interruption loops back to recheck the deadline.
      if (::poll(&p, 1, left) <= 0) continue;
      const ssize_t n = ::read(m_fd, reply + got, static_cast<size_t>(replyBytes - got));
      if (n > 0) got += static_cast<int>(n);
    }
    return true;
  }

 private:
  int m_fd = -1;
};

template <typename Cycle>
CycleRate measure(const std::string& path, double warmup, double seconds, Cycle cycle) {
  CycleRate r;
  Line line(path);
  if (!line.ok()) return r;
  const Clock::time_point begin = Clock::now();
  // A failed exchange during warm-up returns zero cycles.
  while (since(begin) < warmup)
    if (!cycle(line)) return r;
  const Clock::time_point start = Clock::now();
  const double cpu0 = processCpuSeconds();
  const double threadCpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const long wake0 = WakeUpsSoFar();
  r.from = MonotonicSeconds();
  while (since(start) < seconds) {
    // A failed cycle ends the window early; seconds is taken afterwards, so the rate covers the
    // time actually measured.
    if (!cycle(line)) break;
    ++r.cycles;
  }
  r.seconds = since(start);
  r.to = MonotonicSeconds();
  r.cpu = processCpuSeconds() - cpu0;
  r.threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadCpu0;
  r.wakeUps = WakeUpsSoFar() - wake0;
  return r;
}

}  // namespace

long WakeUpsSoFar() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_nvcsw;
}

CycleRate BareRunLoop(const std::string& ptyPath, double warmupSeconds, double seconds) {
  return measure(ptyPath, warmupSeconds, seconds,
                 [](Line& l) { return l.exchange(8, 0, 0, frame::kFrameBytes); });
}

CycleRate BareVideoLoop(const std::string& ptyPath, double warmupSeconds, double seconds) {
  return measure(ptyPath, warmupSeconds, seconds, [](Line& l) {
    if (!l.exchange(8, 0, 0, frame::kFrameBytes)) return false;
    // Starts 0, 64, 128 and 192: four block requests, 128 reply bytes each.
    for (uint16_t start = 0; start < 256; start += 64)
      if (!l.exchange(9, start, 0, 128)) return false;
    return true;
  });
}
