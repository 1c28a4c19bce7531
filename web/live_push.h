// The WebSockets of the live page (/live): each client gets every push the page server makes
// (the newest value, never a queue of them). A client that does not take what it is sent is
// skipped (the skip counted) while more than 256 KiB wait for it, and closed when it answers
// no ping for the idle time.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QWebSocketServer>
#include <deque>
#include <map>
#include <memory>

class QTcpSocket;
class QWebSocket;

class LivePush : public QObject {
 public:
  LivePush(int maxClients, double idleSeconds);
  ~LivePush() override;

  bool full() const;
  // A socket whose buffered request is a WebSocket handshake for /live.
  void adopt(QTcpSocket* socket);
  // Sends `message` (the newest value) to every client that has room for it.
  void push(const QByteArray& message);
  // An event for every client, and for those that come later (the newest few are kept).
  void event(const QByteArray& message);
  int clients() const { return static_cast<int>(m_clients.size()); }
  long long dropped() const { return m_dropped; }

 private:
  struct Client {
    qint64 unsent = 0;    // bytes handed to the socket and not yet written
    qint64 lastPong = 0;  // ms, steady clock
  };
  void take();
  void send(QWebSocket* socket, Client& c, const QString& message);
  void ping();

  QWebSocketServer m_server;
  int m_maxClients;
  qint64 m_idleMs;
  std::map<QWebSocket*, Client> m_clients;
  std::deque<QByteArray> m_events;  // the newest events, for a page that opens later
  QTimer m_ping;
  long long m_dropped = 0;
};
