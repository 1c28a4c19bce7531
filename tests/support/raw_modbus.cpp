/*
 * Speaks Modbus TCP over one socket held in m_fd, where -1 means no connection. frame builds a
 * request's bytes, send writes them whole, and answer collects bytes until the header's length
 * field says a frame is complete; request chains the three and decodes the reply by function code.
 * Every wait runs against a deadline on the steady clock, rechecked before each poll, so a silent
 * server gives an empty result instead of a hang.
 */
#include "tests/support/raw_modbus.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {
// Seconds on the monotonic clock, so deadlines do not move when the wall clock is set.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RawModbus::~RawModbus() { close(); }

bool RawModbus::connect(int port, const char* host) {
  // Any earlier socket is closed first, so one object can reconnect; on every failure below, close
  // leaves m_fd at -1.
  close();
  sockaddr_in6 a6{};
  sockaddr_in a4{};
  // The host is tried as an IPv4 literal first, then as IPv6; a name that is neither fails without
  // any lookup.
  if (inet_pton(AF_INET, host, &a4.sin_addr) == 1) {
    a4.sin_family = AF_INET;
    a4.sin_port = htons(static_cast<uint16_t>(port));
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&a4), sizeof a4) == 0) return true;
  } else if (inet_pton(AF_INET6, host, &a6.sin6_addr) == 1) {
    a6.sin6_family = AF_INET6;
    a6.sin6_port = htons(static_cast<uint16_t>(port));
    m_fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&a6), sizeof a6) == 0) return true;
  }
  close();
  return false;
}

void RawModbus::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool RawModbus::send(const std::vector<uint8_t>& bytes) {
  return m_fd >= 0 && ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                          static_cast<ssize_t>(bytes.size());
}

std::vector<uint8_t> RawModbus::answer(double seconds) {
  std::vector<uint8_t> in;
  const double until = now() + seconds;
  while (m_fd >= 0) {
    // The header is 6 bytes and bytes 4-5 count what follows them: a length of 5 means an 11-byte
    // frame, and bytes past it are cut off.
    if (in.size() >= 6 && in.size() >= 6u + ((in[4] << 8) | in[5])) {
      in.resize(6u + ((in[4] << 8) | in[5]));
      return in;
    }
    pollfd p{m_fd, POLLIN, 0};
    // The wait is what remains of the deadline in whole milliseconds; a timeout and a peer's close
    // (recv 0) both return empty.
    const int left = static_cast<int>((until - now()) * 1000);
    if (left <= 0 || ::poll(&p, 1, left) <= 0) return {};
    uint8_t buffer[300];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    in.insert(in.end(), buffer, buffer + n);
  }
  return {};
}

bool RawModbus::closedByServer(double seconds) {
  const double until = now() + seconds;
  while (m_fd >= 0) {
    pollfd p{m_fd, POLLIN, 0};
    const int left = static_cast<int>((until - now()) * 1000);
    // Data that arrives is read and dropped; only end of stream or a receive error counts as
    // closed, while silence until the deadline counts as still open.
    if (left <= 0 || ::poll(&p, 1, left) <= 0) return false;
    uint8_t buffer[300];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0) return true;
  }
  return true;
}

std::vector<uint8_t> RawModbus::frame(uint16_t tid, int unit, int function, int address,
                                      int countOrValue, const std::vector<int>& values) {
  std::vector<uint8_t> pdu{static_cast<uint8_t>(function), static_cast<uint8_t>(address >> 8),
                           static_cast<uint8_t>(address), static_cast<uint8_t>(countOrValue >> 8),
                           static_cast<uint8_t>(countOrValue)};
  if (function == 16) {
    // Function 16 adds a byte count, two per register, then each value high byte first.
    pdu.push_back(static_cast<uint8_t>(values.size() * 2));
    for (int v : values) {
      pdu.push_back(static_cast<uint8_t>(v >> 8));
      pdu.push_back(static_cast<uint8_t>(v));
    }
  }
  // The length counts the unit byte plus the PDU: a function 3 read has a 5-byte PDU, so length 6
  // and a 12-byte frame; the protocol id stays 0.
  const size_t length = pdu.size() + 1;
  std::vector<uint8_t> f{static_cast<uint8_t>(tid >> 8), static_cast<uint8_t>(tid), 0, 0,
                         static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                         static_cast<uint8_t>(unit)};
  f.insert(f.end(), pdu.begin(), pdu.end());
  return f;
}

std::vector<int> RawModbus::request(int unit, int function, int address, int countOrValue,
                                    const std::vector<int>& values) {
  // The id wraps from 65535 to 0; a reply whose id or unit differs is treated as no answer.
  const uint16_t tid = m_tid++;
  if (!send(frame(tid, unit, function, address, countOrValue, values))) return {};
  const std::vector<uint8_t> a = answer();
  if (a.size() < 9 || ((a[0] << 8) | a[1]) != tid || a[6] != unit) return {};
  // A set high bit in the reply's function byte marks an exception, whose code in byte 8 comes
  // back negated.
  if (a[7] & 0x80) return {-a[8]};
  std::vector<int> out;
  if (function == 3 || function == 4) {
    // Byte 8 is the reply's byte count; register values start at byte 9, two bytes each.
    for (size_t i = 9; i + 1 < a.size(); i += 2) out.push_back((a[i] << 8) | a[i + 1]);
  } else if (function == 1 || function == 2) {
    // Coil and input bits are packed low bit first: bit 10 is bit 2 of byte 10.
    for (int i = 0; i < countOrValue; ++i) out.push_back((a[9 + i / 8] >> (i % 8)) & 1);
  } else {
    out.push_back(0);  // a write's echo
  }
  return out;
}
