#include "modbus/modbus_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <modbus/modbus.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// MBAP header: transaction id, protocol id, length (of the unit id and the PDU), unit id.
constexpr int kHeader = 7;
constexpr int kMaxFrame = 260;  // the largest Modbus TCP frame
constexpr int kMaxHolding = regmap::kSecondPageBase + regmap::kPageWords;

constexpr int kIllegalFunction = 0x01, kIllegalAddress = 0x02, kIllegalValue = 0x03,
              kDeviceFailure = 0x04, kDeviceBusy = 0x06, kGatewayTargetFailed = 0x0B;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int word(const uint8_t* at) { return (at[0] << 8) | at[1]; }

// The PDU length a request of function `pdu[0]` must have, from what `available` bytes of it
// tell; -1 when they are too few to tell, 0 for a function whose length nobody here knows.
int expectedPduLength(const uint8_t* pdu, int available) {
  switch (pdu[0]) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06:
      return 5;
    case 0x0F: case 0x10:
      return available < 6 ? -1 : 6 + pdu[5];
    case 0x16:
      return 7;
    case 0x17:
      return available < 10 ? -1 : 10 + pdu[9];
    default:
      return 0;
  }
}

// The page of holding registers `first` .. `first + count - 1`, when they all lie on one.
bool onOnePage(int first, int count) {
  int page = 0, k = 0, lastPage = 0, lastK = 0;
  return count >= 1 && regmap::HoldingWord(first, &page, &k) &&
         regmap::HoldingWord(first + count - 1, &lastPage, &lastK) && lastPage == page;
}

int exceptionOf(WriteOutcome o) {
  switch (o) {
    case WriteOutcome::OutOfRange: return kIllegalValue;
    case WriteOutcome::Busy: return kDeviceBusy;
    default: return kDeviceFailure;
  }
}

std::string addressText(const sockaddr* a) {
  char host[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (a->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(a);
    inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    port = ntohs(v4->sin_port);
    return std::string(host) + ":" + std::to_string(port);
  }
  if (a->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a);
    inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    port = ntohs(v6->sin6_port);
  }
  return "[" + std::string(host) + "]:" + std::to_string(port);
}

}  // namespace

// One libmodbus context that writes the answers (its socket is set for each one) and the
// tables an answer is built from, filled from the source just before.
struct ModbusServer::Context {
  modbus_t* ctx = nullptr;
  modbus_mapping_t* map = nullptr;
  ~Context() {
    if (map) modbus_mapping_free(map);
    if (ctx) modbus_free(ctx);
  }
};

struct ModbusServer::Client {
  uint64_t id = 0;
  int fd = -1;
  QSocketNotifier* notifier = nullptr;
  uint8_t buffer[kMaxFrame];
  int length = 0;
  double lastRequest = 0.0;
  bool waiting = false;  // its write is being carried to the sensor
  std::string peer;
};

ModbusServer::ModbusServer(RegisterSource* source, bool writable, const ModbusLimits& limits,
                           ModbusLog log)
    : m_source(source), m_writable(writable), m_limits(limits), m_log(log),
      m_ctx(std::make_unique<Context>()) {
  // Never connected: the context only frames answers on the clients' sockets.
  m_ctx->ctx = modbus_new_tcp("127.0.0.1", MODBUS_TCP_DEFAULT_PORT);
  m_ctx->map = modbus_mapping_new_start_address(0, regmap::kCoils, 0, regmap::kDiscreteInputs, 0,
                                                kMaxHolding, 0, regmap::kInputRegisters);
  const double sweep = std::clamp(m_limits.idleSeconds / 4.0, 0.25, 5.0);
  m_idle.setInterval(static_cast<int>(sweep * 1000));
  QObject::connect(&m_idle, &QTimer::timeout, this, [this] { sweepIdle(); });
  m_reopenAccept.setSingleShot(true);
  m_reopenAccept.setInterval(1000);
  QObject::connect(&m_reopenAccept, &QTimer::timeout, this, [this] {
    for (auto& l : m_listeners) l.second->setEnabled(true);
  });
}

ModbusServer::~ModbusServer() {
  while (!m_clients.empty()) closeClient(m_clients.begin()->first, nullptr);
  for (auto& l : m_listeners) {
    delete l.second;
    ::close(l.first);
  }
}

bool ModbusServer::listen(const std::string& host, int port, std::vector<std::string>* bound,
                          std::string* error) {
  if (!m_ctx->ctx || !m_ctx->map) {
    *error = "libmodbus could not set up its context";
    return false;
  }
  std::vector<sockaddr_storage> addresses;
  sockaddr_storage a{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
  const bool literal4 = inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1;
  const bool literal6 = !literal4 && inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1;
  if (literal4) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    addresses.push_back(a);
  } else if (literal6) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    addresses.push_back(a);
  } else {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0) {
      *error = "cannot resolve " + host + ": " + gai_strerror(rc);
      return false;
    }
    for (addrinfo* i = found; i; i = i->ai_next) {
      if (i->ai_family != AF_INET && i->ai_family != AF_INET6) continue;
      sockaddr_storage s{};
      std::memcpy(&s, i->ai_addr, i->ai_addrlen);
      if (s.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&s)->sin_port = htons(static_cast<uint16_t>(port));
      else
        reinterpret_cast<sockaddr_in6*>(&s)->sin6_port = htons(static_cast<uint16_t>(port));
      const bool seen = std::any_of(addresses.begin(), addresses.end(), [&](const sockaddr_storage& o) {
        return std::memcmp(&o, &s, sizeof s) == 0;
      });
      if (!seen) addresses.push_back(s);
    }
    freeaddrinfo(found);
    if (addresses.empty()) {
      *error = "no IPv4 or IPv6 address for " + host;
      return false;
    }
  }

  std::vector<int> fds;
  std::vector<std::string> names;
  std::string skipped;
  for (const sockaddr_storage& s : addresses) {
    const auto* sa = reinterpret_cast<const sockaddr*>(&s);
    const socklen_t size = s.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    const int fd = ::socket(s.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    bool ok = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
    // [::] means IPv6 only: IPv4 clients are served only where an IPv4 address was given.
    if (ok && s.ss_family == AF_INET6)
      ok = ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) == 0;
    ok = ok && ::bind(fd, sa, size) == 0 && ::listen(fd, 64) == 0;
    if (ok) {
      fds.push_back(fd);
      names.push_back(addressText(sa));
      continue;
    }
    const int why = errno;
    if (fd >= 0) ::close(fd);
    // A name may resolve to an address family this machine does not carry (::1 without
    // IPv6): that address is left out. A literal must be served as given.
    if (!literal4 && !literal6 && (why == EADDRNOTAVAIL || why == EAFNOSUPPORT)) {
      skipped += (skipped.empty() ? "" : ", ") + addressText(sa);
      continue;
    }
    for (int f : fds) ::close(f);
    *error = "cannot listen on " + addressText(sa) + ": " + std::strerror(why);
    return false;
  }
  if (fds.empty()) {
    *error = "none of the addresses of " + host + " is on this machine (" + skipped + ")";
    return false;
  }
  if (!skipped.empty() && m_log) m_log(4, "modbus: " + skipped + " left out: not on this machine");
  for (int fd : fds) {
    auto* n = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(n, &QSocketNotifier::activated, this, [this, fd] { acceptOn(fd); });
    m_listeners.emplace_back(fd, n);
  }
  *bound = names;
  return true;
}

void ModbusServer::acceptOn(int listenFd) {
  for (;;) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &size,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The pending connection cannot be taken now; the listener would fire without end.
        for (auto& l : m_listeners) l.second->setEnabled(false);
        m_reopenAccept.start();
        if (m_log) m_log(4, std::string("modbus: cannot accept a client: ") + std::strerror(errno));
      }
      return;  // EAGAIN: all taken; anything else is the client's own failure
    }
    if (static_cast<int>(m_clients.size()) >= m_limits.maxClients) reapHungUp();
    if (static_cast<int>(m_clients.size()) >= m_limits.maxClients) {
      ::close(fd);
      ++m_refusedTotal;
      ++m_refusedUnlogged;
      logRefused();
      continue;
    }
    const int on = 1;
    // Answers are small and each one is awaited: none waits for the one before to be acked.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto c = std::make_unique<Client>();
    c->id = m_nextId++;
    c->fd = fd;
    c->lastRequest = now();
    c->peer = addressText(reinterpret_cast<sockaddr*>(&peer));
    c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    const uint64_t id = c->id;
    QObject::connect(c->notifier, &QSocketNotifier::activated, this, [this, id] { readFrom(id); });
    m_clients.emplace(id, std::move(c));
    if (!m_idle.isActive()) m_idle.start();
  }
}

void ModbusServer::reapHungUp() {
  // Clients that hung up since the event loop last looked still count: a new one must not be
  // refused for them. What they sent before hanging up is taken first.
  std::vector<pollfd> fds;
  std::vector<uint64_t> ids;
  for (const auto& [id, c] : m_clients) {
    if (c->waiting) continue;
    fds.push_back(pollfd{c->fd, POLLRDHUP, 0});
    ids.push_back(id);
  }
  if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0) return;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (!(fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR))) continue;
    // Each read takes at most a buffer's worth; the hang-up itself reads as 0 bytes.
    for (int tries = 0; tries < 4 && m_clients.count(ids[i]); ++tries) readFrom(ids[i]);
  }
}

void ModbusServer::logRefused() {
  const double t = now();
  if (t - m_refusedLoggedAt < 60.0 || !m_log) return;
  m_log(4, "modbus: " + std::to_string(m_refusedUnlogged) +
               " connection(s) refused: " + std::to_string(m_limits.maxClients) +
               " clients are connected, the most modbus-max-clients allows (" +
               std::to_string(m_refusedTotal) + " refused since the start)");
  m_refusedLoggedAt = t;
  m_refusedUnlogged = 0;
}

void ModbusServer::readFrom(uint64_t id) {
  const auto it = m_clients.find(id);
  if (it == m_clients.end()) return;
  Client& c = *it->second;
  const ssize_t n = ::recv(c.fd, c.buffer + c.length, sizeof c.buffer - c.length, 0);
  if (n == 0) {
    closeClient(id, nullptr);  // hung up
    return;
  }
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) closeClient(id, nullptr);
    return;
  }
  c.length += static_cast<int>(n);
  takeFrames(c);
}

bool ModbusServer::takeFrames(Client& c) {
  const uint64_t id = c.id;
  while (!c.waiting && c.length >= kHeader) {
    const int protocol = word(c.buffer + 2), length = word(c.buffer + 4);
    if (protocol != 0) {
      closeClient(id, "not Modbus (protocol id not 0)");
      return false;
    }
    // The length counts the unit id and a PDU of at least a function code.
    if (length < 2 || length > kMaxFrame - 6) {
      closeClient(id, "a frame length out of range");
      return false;
    }
    const int whole = 6 + length;
    const int pdu = length - 1;
    const int expected = expectedPduLength(c.buffer + kHeader, std::min(pdu, c.length - kHeader));
    if (expected < 0 && c.length - kHeader >= pdu) {
      closeClient(id, "a frame shorter than its function needs");
      return false;
    }
    if (expected > 0 && expected != pdu) {
      // The header lies about the frame: nothing after it can be framed any more.
      closeClient(id, "a frame length that does not match its request");
      return false;
    }
    if (c.length < whole) break;  // the rest is still on its way
    uint8_t frame[kMaxFrame];
    std::memcpy(frame, c.buffer, whole);
    c.length -= whole;
    std::memmove(c.buffer, c.buffer + whole, c.length);
    c.lastRequest = now();
    handle(c, frame, whole);
    if (m_clients.find(id) == m_clients.end()) return false;
  }
  return true;
}

void ModbusServer::handle(Client& c, const uint8_t* frame, int length) {
  const int unit = frame[6];
  if (unit != m_limits.unit && unit != 0 && unit != 255) {
    replyException(c, frame, kGatewayTargetFailed);
    return;
  }
  const int function = frame[7];
  const uint8_t* pdu = frame + kHeader;
  switch (function) {
    case 0x01: case 0x02: case 0x03: case 0x04:
      answerRead(c, frame, length);
      return;
    case 0x05: case 0x06: case 0x0F: case 0x10:
      break;
    default:
      replyException(c, frame, kIllegalFunction);
      return;
  }
  // Modbus has no login: writing to the sensor over the network is the user's explicit choice.
  if (!m_writable) {
    replyException(c, frame, kIllegalFunction);
    return;
  }
  const int first = word(pdu + 1), second = word(pdu + 3);
  int bad = 0;
  if (function == 0x05) {
    if (second != 0xFF00 && second != 0x0000) bad = kIllegalValue;
    else if (first >= regmap::kCoils) bad = kIllegalAddress;
  } else if (function == 0x06) {
    if (!onOnePage(first, 1)) bad = kIllegalAddress;
  } else if (function == 0x0F) {
    if (second < 1 || second > 1968 || pdu[5] != (second + 7) / 8) bad = kIllegalValue;
    else if (first + second > regmap::kCoils) bad = kIllegalAddress;
  } else {
    if (second < 1 || second > 123 || pdu[5] != second * 2) bad = kIllegalValue;
    else if (!onOnePage(first, second)) bad = kIllegalAddress;
  }
  if (bad) {
    replyException(c, frame, bad);
    return;
  }
  if (m_pending.clientId != 0) {
    replyException(c, frame, kDeviceBusy);  // one write on its way to the sensor at a time
    return;
  }
  // Kept, and answered from the event loop once the sensor has confirmed it. Meanwhile this
  // client's later requests wait in its socket, so its answers keep their order.
  m_pending.clientId = c.id;
  m_pending.frame.assign(frame, frame + length);
  c.waiting = true;
  c.notifier->setEnabled(false);
  QTimer::singleShot(0, this, [this] { performWrite(); });
}

void ModbusServer::performWrite() {
  const std::vector<uint8_t> frame = m_pending.frame;
  const uint8_t* pdu = frame.data() + kHeader;
  const int function = pdu[0], first = word(pdu + 1);
  WriteOutcome outcome = WriteOutcome::Done;
  if (function == 0x05) {
    outcome = m_source->writeCoil(first, word(pdu + 3) == 0xFF00);
  } else if (function == 0x0F) {
    for (int i = 0; i < word(pdu + 3) && outcome == WriteOutcome::Done; ++i)
      outcome = m_source->writeCoil(first + i, (pdu[6 + i / 8] >> (i % 8)) & 1);
  } else {
    const int count = function == 0x06 ? 1 : word(pdu + 3);
    uint16_t values[123];
    for (int i = 0; i < count; ++i)
      values[i] = static_cast<uint16_t>(function == 0x06 ? word(pdu + 3) : word(pdu + 6 + 2 * i));
    outcome = m_source->writeHolding(first, values, count);
  }
  const uint64_t id = m_pending.clientId;
  m_pending = Pending{};
  const auto it = m_clients.find(id);
  if (it == m_clients.end()) return;  // the client went while the sensor was busy: no answer
  Client& c = *it->second;
  c.waiting = false;
  const bool sent = outcome == WriteOutcome::Done
                        ? reply(c, frame.data(), static_cast<int>(frame.size()))
                        : replyException(c, frame.data(), exceptionOf(outcome));
  if (!sent) return;
  c.notifier->setEnabled(true);
  takeFrames(c);  // requests that came meanwhile
}

void ModbusServer::answerRead(Client& c, const uint8_t* frame, int length) {
  const int function = frame[7], first = word(frame + 8), count = word(frame + 10);
  const bool bits = function <= 0x02;
  if (count < 1 || count > (bits ? 2000 : 125)) {
    replyException(c, frame, kIllegalValue);
    return;
  }
  modbus_mapping_t* map = m_ctx->map;
  regmap::LiveValues v;
  m_source->liveValues(&v);
  switch (function) {
    case 0x01:
      if (first + count > regmap::kCoils) return void(replyException(c, frame, kIllegalAddress));
      map->tab_bits[regmap::kRunCoil] = m_source->runWanted();
      map->tab_bits[regmap::kTeachCoil] = 0;  // a command: reads as 0
      break;
    case 0x02: {
      if (first + count > regmap::kDiscreteInputs)
        return void(replyException(c, frame, kIllegalAddress));
      bool in[regmap::kDiscreteInputs];
      regmap::DiscreteInputs(v, m_limits.staleAfter, in);
      for (int i = 0; i < regmap::kDiscreteInputs; ++i) map->tab_input_bits[i] = in[i];
      break;
    }
    case 0x03: {
      if (!onOnePage(first, count)) return void(replyException(c, frame, kIllegalAddress));
      uint16_t pages[2][regmap::kPageWords];
      m_source->pages(pages);
      std::copy(pages[0], pages[0] + regmap::kPageWords, map->tab_registers);
      std::copy(pages[1], pages[1] + regmap::kPageWords,
                map->tab_registers + regmap::kSecondPageBase);
      break;
    }
    default:
      if (first + count > regmap::kInputRegisters)
        return void(replyException(c, frame, kIllegalAddress));
      regmap::InputRegisters(v, m_limits.staleAfter, map->tab_input_registers);
      break;
  }
  reply(c, frame, length);
}

bool ModbusServer::reply(Client& c, const uint8_t* frame, int length) {
  // The request was checked here first, so libmodbus answers it from the tables without
  // taking its own exception path (which would sleep and flush the client's socket).
  modbus_set_socket(m_ctx->ctx, c.fd);
  if (modbus_reply(m_ctx->ctx, frame, length, m_ctx->map) < 0) {
    closeClient(c.id, nullptr);  // gone, or not reading its answers
    return false;
  }
  return true;
}

bool ModbusServer::replyException(Client& c, const uint8_t* frame, int code) {
  modbus_set_socket(m_ctx->ctx, c.fd);
  if (modbus_reply_exception(m_ctx->ctx, frame, static_cast<unsigned>(code)) < 0) {
    closeClient(c.id, nullptr);
    return false;
  }
  return true;
}

void ModbusServer::closeClient(uint64_t id, const char* why) {
  const auto it = m_clients.find(id);
  if (it == m_clients.end()) return;
  std::unique_ptr<Client> c = std::move(it->second);
  m_clients.erase(it);
  if (why && m_log) {
    // A client that sends junk on purpose must not flood the journal: one line a minute, with
    // the count of the others closed meanwhile.
    const double t = now();
    if (t - m_closeLoggedAt >= 60.0) {
      const std::string more =
          m_closesUnlogged ? " (" + std::to_string(m_closesUnlogged) + " more closed before)" : "";
      m_log(5, "modbus: client " + c->peer + " closed: " + why + more);
      m_closeLoggedAt = t;
      m_closesUnlogged = 0;
    } else {
      ++m_closesUnlogged;
    }
  }
  // The notifier may be the one whose signal is being handled: it goes once that is over.
  c->notifier->setEnabled(false);
  c->notifier->deleteLater();
  ::close(c->fd);
  if (m_clients.empty()) m_idle.stop();
}

void ModbusServer::sweepIdle() {
  const double t = now();
  std::vector<uint64_t> idle;
  for (const auto& [id, c] : m_clients)
    if (!c->waiting && t - c->lastRequest > m_limits.idleSeconds) idle.push_back(id);
  for (uint64_t id : idle) closeClient(id, "idle for longer than modbus-idle-timeout");
}
