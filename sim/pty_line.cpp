#include "sim/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace sim {

namespace {
constexpr int kStalledWriteMs = 200;  // a client that reads nothing this long loses the rest
}

PtyLine::~PtyLine() { close(); }

bool PtyLine::open() {
  if (m_fd >= 0) return true;
  const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  const char* name = nullptr;
  if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || (name = ::ptsname(fd)) == nullptr) {
    ::close(fd);
    return false;
  }
  // Terminal settings given on the master apply to the slave: raw bytes, 19200 8N1, no
  // echo, no line editing, no flow control, so a client that does not set up the port
  // itself still sees the sensor's bytes as they are.
  termios t{};
  if (::tcgetattr(fd, &t) == 0) {
    ::cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    ::cfsetispeed(&t, B19200);
    ::cfsetospeed(&t, B19200);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
  }
  m_slavePath = name;
  m_fd = fd;
  return true;
}

void PtyLine::close() {
  std::lock_guard<std::mutex> lock(m_writeMutex);
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

PtyLine::Status PtyLine::wait(int timeoutMs) {
  pollfd p{m_fd, POLLIN, 0};
  const int r = ::poll(&p, 1, timeoutMs);
  if (r <= 0) return Status::Idle;  // timeout or signal
  if (p.revents & POLLIN) return Status::Data;
  return Status::NoClient;  // POLLHUP, POLLERR: the slave is closed
}

int PtyLine::read(uint8_t* buffer, int max) {
  const ssize_t n = ::read(m_fd, buffer, static_cast<size_t>(max));
  if (n > 0) return static_cast<int>(n);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  return -1;  // EIO: no client holds the slave
}

bool PtyLine::clientGone() {
  pollfd p{m_fd, 0, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

bool PtyLine::write(const uint8_t* data, int length) {
  std::lock_guard<std::mutex> lock(m_writeMutex);
  if (m_fd < 0) return false;
  // Bytes written with no client would wait in the slave and reach the next client as
  // stale garbage, so a reply for a client that has gone is dropped.
  if (clientGone()) return false;
  int done = 0;
  while (done < length) {
    const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(length - done));
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{m_fd, POLLOUT, 0};
      if (::poll(&p, 1, kStalledWriteMs) > 0 && (p.revents & POLLOUT)) continue;
    }
    return false;
  }
  return true;
}

}  // namespace sim
