#include "web/live_push.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QWebSocket>

namespace {

constexpr qint64 kMostUnsent = 256 * 1024;  // bytes waiting for one client before pushes skip it
constexpr size_t kKeptEvents = 20;

qint64 nowMs() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

}  // namespace

LivePush::LivePush(int maxClients, double idleSeconds)
    : m_server(QStringLiteral("orvex-zevord"), QWebSocketServer::NonSecureMode),
      m_maxClients(maxClients),
      m_idleMs(static_cast<qint64>(idleSeconds * 1000)) {
  m_server.setMaxPendingConnections(maxClients);
  m_server.setHandshakeTimeout(std::chrono::milliseconds(10000));
  connect(&m_server, &QWebSocketServer::newConnection, this, [this] { take(); });
  // A browser answers pings by itself: one that does not is gone or hung.
  m_ping.setInterval(static_cast<int>(std::max<qint64>(m_idleMs / 3, 100)));
  connect(&m_ping, &QTimer::timeout, this, [this] { ping(); });
  m_ping.start();
}

LivePush::~LivePush() {
  for (auto& c : m_clients) {
    c.first->disconnect(this);
    c.first->abort();
    delete c.first;
  }
}

bool LivePush::full() const {
  return static_cast<int>(m_clients.size()) >= m_maxClients;
}

void LivePush::adopt(QTcpSocket* socket) {
  // The handshake is still in the socket (only peeked at): the WebSocket server reads it.
  m_server.handleConnection(socket);
}

void LivePush::take() {
  while (m_server.hasPendingConnections()) {
    QWebSocket* s = m_server.nextPendingConnection();
    if (full()) {  // two handshakes finished together past the limit
      s->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("too many clients"));
      s->deleteLater();
      continue;
    }
    m_clients[s] = Client{0, nowMs()};
    connect(s, &QWebSocket::bytesWritten, this, [this, s](qint64 n) {
      auto it = m_clients.find(s);
      if (it != m_clients.end()) it->second.unsent = std::max<qint64>(0, it->second.unsent - n);
    });
    connect(s, &QWebSocket::pong, this, [this, s] {
      auto it = m_clients.find(s);
      if (it != m_clients.end()) it->second.lastPong = nowMs();
    });
    // The page sends nothing; anything it does send is read and dropped, never kept.
    connect(s, &QWebSocket::textMessageReceived, this, [this, s] {
      auto it = m_clients.find(s);
      if (it != m_clients.end()) it->second.lastPong = nowMs();
    });
    s->setMaxAllowedIncomingFrameSize(1024);
    s->setMaxAllowedIncomingMessageSize(1024);
    connect(s, &QWebSocket::disconnected, this, [this, s] {
      m_clients.erase(s);
      s->deleteLater();
    });
    for (const QByteArray& e : m_events) send(s, m_clients[s], QString::fromUtf8(e));
  }
}

void LivePush::send(QWebSocket* socket, Client& c, const QString& message) {
  if (c.unsent > kMostUnsent) {
    ++m_dropped;
    return;
  }
  c.unsent += socket->sendTextMessage(message);
  // Written out now, on the wake-up that made the push, rather than on one more turn of the
  // event loop for the socket to say it has room.
  socket->flush();
}

void LivePush::push(const QByteArray& message) {
  // Turned into text once for every client: the push's cost grows with the pages open.
  const QString text = QString::fromUtf8(message);
  for (auto& c : m_clients) send(c.first, c.second, text);
}

void LivePush::event(const QByteArray& message) {
  m_events.push_back(message);
  if (m_events.size() > kKeptEvents) m_events.pop_front();
  push(message);
}

void LivePush::ping() {
  const qint64 now = nowMs();
  std::vector<QWebSocket*> gone;
  for (auto& c : m_clients) {
    if (now - c.second.lastPong > m_idleMs) gone.push_back(c.first);
    else c.first->ping();
  }
  for (QWebSocket* s : gone) {
    m_clients.erase(s);
    s->disconnect(this);
    s->abort();
    s->deleteLater();
  }
}
