// Serial ports on the plain device descriptor: termios for the line settings, a socket notifier
// for event handling, and two ways of sleeping through the pieces of a reply:
//  - the line's pace: the bytes of a reply cannot all be there before the request has gone out
//    and they have come in, one byte time each. Until then the descriptor is not watched at all,
//    since the driver wakes every watcher of a terminal at each piece that comes in, readable
//    or not. A timer on its own descriptor (sub-millisecond) ends that sleep a little after the
//    line's bound: the last piece of a reply comes somewhat later than the bound says (the other
//    end's own delays, the driver's), and how much later is learnt from the replies;
//  - the driver's own byte count (VMIN): when the reply is not whole at the end of that sleep,
//    the descriptor turns readable only once the bytes the tool waits for (ExpectComBytes) are
//    there.
// A 36-byte reply that comes over a paced line in five pieces then wakes the tool once, or
// twice when its end came later than expected, not five times.
#include <QtGlobal>

#include "platform/serial_line.h"

#ifdef Q_OS_LINUX

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool speedOf(long baud, speed_t* out) {
  static const struct {
    long baud;
    speed_t speed;
  } kSpeeds[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                 {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  for (const auto& s : kSpeeds)
    if (s.baud == baud) {
      *out = s.speed;
      return true;
    }
  return false;
}

tcflag_t dataBitsOf(int bits) {
  switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// The longest a write waits for room in the driver's output queue (a line held by flow control).
constexpr int kWriteRoomMs = 1000;
// Replies due sooner than this are waited for on the descriptor alone: a wake-up of the timer
// costs about what the pieces of so short a reply cost.
constexpr double kLeastPaceWait = 0.005;
// How long after the line's bound the timer ends the sleep: learnt from the replies, within
// these limits. A reply not whole at the timer costs a second wake-up and moves the timer
// later by a step; a reply whole at it may have waited for nothing and moves it earlier by
// half a step. So about one reply in three ends after the timer, however seldom or late the
// stragglers of a busy machine come: fewer, and the replies that wait for nothing wait longer,
// which the line's pace pays. The limit keeps that cost small (1 ms of a 38-ms cycle); a reply
// later than that is woken for by the driver's count, as it comes.
constexpr double kFirstLateness = 0.0003;
constexpr double kLatenessStep = 0.00005;
constexpr double kLeastLateness = 0.00005;
constexpr double kMostLateness = 0.001;

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class PlainLine : public SerialLine {
 public:
  PlainLine(int fd, int gateFd, const termios& settings, double byteSeconds, const LineHooks& hooks)
      : m_fd(fd), m_gateFd(gateFd), m_termios(settings), m_byteSeconds(byteSeconds), m_hooks(hooks) {
    m_notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read);
    // The handlers hold their own copies of the hooks: the line may be closed or deleted inside
    // them, while the notifiers live on until Qt frees them.
    QObject::connect(m_notifier, &QSocketNotifier::activated,
                     [this, came = hooks.bytesCame, gone = hooks.gone]() {
                       if (takeIn()) came();
                       else gone();
                     });
    // Watched for as long as the line is open: a timer not set never fires.
    m_gate = new QSocketNotifier(static_cast<qintptr>(gateFd), QSocketNotifier::Read);
    QObject::connect(m_gate, &QSocketNotifier::activated,
                     [this, came = hooks.bytesCame, gone = hooks.gone]() {
                       if (!endSleep()) return;
                       // The reply may be whole by now: taken at once; otherwise the descriptor
                       // is watched for the rest (takeIn sets the count).
                       if (!takeIn()) {
                         gone();
                         return;
                       }
                       const bool whole = waiting() >= m_wakeCount;
                       m_lateness = std::clamp(
                           m_lateness + (whole ? -kLatenessStep / 2 : kLatenessStep),
                           kLeastLateness, kMostLateness);
                       if (whole) came();
                     });
  }
  ~PlainLine() override {
    close();
    m_notifier->disconnect();
    m_notifier->deleteLater();
    m_gate->disconnect();
    m_gate->deleteLater();
  }

  bool isOpen() const override { return m_fd >= 0; }
  void close() override {
    if (m_fd < 0) return;
    m_notifier->setEnabled(false);
    m_gate->setEnabled(false);
    ::close(m_fd);
    ::close(m_gateFd);
    m_fd = -1;
    m_gateFd = -1;
    m_in.clear();
  }
  long long waiting() const override { return static_cast<long long>(m_in.size()); }
  bool waitingContains(char c) const override {
    return std::find(m_in.begin(), m_in.end(), c) != m_in.end();
  }
  long long read(char* buffer, long long count) override {
    const size_t n = static_cast<size_t>(std::min<long long>(count, waiting()));
    std::memcpy(buffer, m_in.data(), n);
    m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<long long>(n);  // the handler says again what it waits for (setWakeCount)
  }
  long long write(const char* data, long long count) override {
    if (m_fd < 0) return -1;
    long long done = 0;
    while (done < count) {
      const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(count - done));
      if (n > 0) {
        done += n;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, kWriteRoomMs) > 0 && !(p.revents & (POLLHUP | POLLERR | POLLNVAL)))
          continue;
      }
      // A device that went: the read side sees it hang up and reports it.
      break;
    }
    // The sleep until the reply can be there starts when the caller says what it waits for.
    if (done > 0)
      m_lineFreeAt = std::max(m_lineFreeAt, secondsNow()) + static_cast<double>(done) * m_byteSeconds;
    return done > 0 ? done : -1;
  }
  // Sleep and watch stay as they are: a request follows and says what it waits for. Setting
  // them again here for the count of the reply just taken would set the terminal's count for
  // nothing, and set it back at the next reply that comes late.
  void clearInput() override {
    m_in.clear();
    if (m_fd >= 0) ::tcflush(m_fd, TCIFLUSH);
  }
  void clearOutput() override {
    if (m_fd >= 0) ::tcflush(m_fd, TCOFLUSH);
  }
  bool setHardwareFlowControl(bool on) override {
    if (m_fd < 0) return false;
    if (on) m_termios.c_cflag |= CRTSCTS;
    else m_termios.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    return ::tcsetattr(m_fd, TCSANOW, &m_termios) == 0;
  }
  int waitForBytes(int ms) override {
    if (m_fd < 0) return -1;
    pollfd p{m_fd, POLLIN, 0};
    int r;
    do r = ::poll(&p, 1, ms);
    while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    if (r == 0) return 0;
    // The hook runs on a copy: the line may be gone after it.
    const bool came = takeIn();
    const std::function<void()> hook = came ? m_hooks.bytesCame : m_hooks.gone;
    hook();
    return came ? 1 : -1;
  }
  void takeWaiting() override {
    if (m_fd < 0 || takeIn()) return;
    const std::function<void()> gone = m_hooks.gone;  // the line may be gone after it
    gone();
  }
  void setWakeCount(int count) override {
    m_wakeCount = std::max(1, count);
    rearm();
  }

 private:
  // Takes in all the driver holds; false when the device hung up or failed (a read gives
  // nothing or EIO: the other end of a pseudo-terminal closed, an adapter unplugged).
  bool takeIn() {
    if (m_fd < 0) return false;
    for (;;) {
      char chunk[4096];
      const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
      if (n > 0) {
        m_in.insert(m_in.end(), chunk, chunk + n);
        if (static_cast<size_t>(n) < sizeof chunk) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      return false;
    }
    rearm();
    return true;
  }
  // While the line cannot have carried the bytes still lacking (the request still going out,
  // then one byte time each) the descriptor is not watched; the timer ends that sleep a little
  // after (the lateness learnt). After that the driver makes the descriptor readable once the
  // bytes have come (termios counts at most 255, and the count is set only then, so that a
  // reply taken whole at the timer changes no setting). With all of them taken in already the
  // handler is due anyway, and the descriptor is watched as it was (for a hang-up, or what
  // comes after).
  void rearm() {
    if (m_fd < 0) return;
    const long long lacking = m_wakeCount - waiting();
    const double bound = m_lineFreeAt + static_cast<double>(lacking) * m_byteSeconds;
    if (lacking > 0 && bound - secondsNow() > kLeastPaceWait && setGate(bound + m_lateness)) {
      m_notifier->setEnabled(false);
      m_sleeping = true;
      return;
    }
    if (m_sleeping) {
      setGate(0);
      m_sleeping = false;
    }
    const cc_t least = static_cast<cc_t>(std::clamp<long long>(lacking, 1, 255));
    if (lacking > 0 && m_termios.c_cc[VMIN] != least) {
      m_termios.c_cc[VMIN] = least;
      ::tcsetattr(m_fd, TCSANOW, &m_termios);
    }
    m_notifier->setEnabled(true);
  }
  // Sets the timer to end the sleep at `at` (steady clock, s), or stops it (0). Either clears
  // a firing not handled yet. False when the timer refused (the descriptor is then watched).
  bool setGate(double at) {
    itimerspec when{};
    if (at > 0) {
      const double whole = std::floor(at);
      when.it_value.tv_sec = static_cast<time_t>(whole);
      when.it_value.tv_nsec = static_cast<long>((at - whole) * 1e9);
    }
    return ::timerfd_settime(m_gateFd, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
  }
  // The timer fired: true when it ended a sleep, false for a stale firing. A timer that fired
  // has stopped.
  bool endSleep() {
    if (m_fd < 0) return false;
    std::uint64_t firings = 0;
    const bool fired = ::read(m_gateFd, &firings, sizeof firings) == sizeof firings;
    if (!fired || !m_sleeping) return false;
    m_sleeping = false;
    return true;
  }

  int m_fd = -1;
  int m_gateFd = -1;  // the timer that ends the sleep through a reply (timerfd)
  termios m_termios{};
  double m_byteSeconds;     // one byte on the line: start bit, data bits, stop bits
  double m_lineFreeAt = 0;  // when the last byte written will have left (steady clock, s)
  LineHooks m_hooks;
  QSocketNotifier* m_notifier = nullptr;
  QSocketNotifier* m_gate = nullptr;
  bool m_sleeping = false;  // the timer is set to end a sleep through a reply
  double m_lateness = kFirstLateness;  // how long after the bound the timer ends a sleep (s)
  std::vector<char> m_in;  // taken in from the driver, not read yet
  int m_wakeCount = 1;
};

}  // namespace

std::unique_ptr<SerialLine> OpenPlainLine(const std::string& device, const LineSettings& settings,
                                          LineHooks hooks, LineOpenFailure* failure) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const auto fail = [&](int code) {
    failure->code = code;
    failure->reason = std::strerror(errno);
    failure->heldElsewhere = errno == EBUSY || errno == EWOULDBLOCK;
    if (fd >= 0) ::close(fd);
    return nullptr;
  };
  if (fd < 0) return fail(-7);
  // One user of the line at a time: a second open of the device (another service, the window)
  // is refused while this one holds it.
  if (::ioctl(fd, TIOCEXCL) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(-7);
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return fail(-7);
  speed_t speed;
  if (!speedOf(settings.baudRate, &speed)) {
    errno = EINVAL;
    return fail(-13);
  }
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD | dataBitsOf(settings.dataBits);
  if (settings.stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0 ||
      ::tcsetattr(fd, TCSANOW, &t) != 0)
    return fail(-13);
  const int gateFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (gateFd < 0) return fail(-7);
  // A virtual sensor that answers at once (orvex-sensor-sim --instant) is not held to the
  // line's pace: with ORVEX_LINE_UNPACED=1 in the environment a benchmark runs as many replies
  // in minutes as the line carries in hours. The reply is then waited for on the driver's count
  // alone, as one due within a few milliseconds always is.
  const bool unpaced = qEnvironmentVariableIntValue("ORVEX_LINE_UNPACED") == 1;
  const double byteSeconds =
      unpaced ? 0.0
              : (1.0 + settings.dataBits + (settings.stopBits == 2 ? 2 : 1)) /
                    static_cast<double>(settings.baudRate);
  return std::make_unique<PlainLine>(fd, gateFd, t, byteSeconds, hooks);
}

#else

std::unique_ptr<SerialLine> OpenPlainLine(const std::string& device, const LineSettings& settings,
                                          LineHooks hooks, LineOpenFailure* failure) {
  return OpenSerialPortLine(device, settings, std::move(hooks), failure);
}

#endif
