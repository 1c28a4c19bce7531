// One HTTP connection of the page server: reads request heads (never bodies: the server only
// reads) and writes answers, one request at a time. Closed after `idleSeconds` without a
// request, at once after a malformed (400) or too large (413) request. A long answer (the CSV)
// is written in pieces as the client takes them, so a slow reader never makes it buffer more
// than about a megabyte.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>

class QTcpSocket;
class PageServer;

class HttpClient : public QObject {
 public:
  static constexpr int kHeadLimit = 8192;  // request line and headers, bytes

  HttpClient(QTcpSocket* socket, PageServer* server);
  ~HttpClient() override;

  // A whole answer; `extraHeaders` lines end in "\r\n".
  void respond(int status, const QByteArray& type, const QByteArray& body,
               const QByteArray& extraHeaders = {});
  void respondJsonError(int status, const QString& error);
  // A streamed answer (chunked): begin, pieces while writable(), end (or fail: the connection
  // is cut, so the client sees the answer was not whole).
  void beginStream(const QByteArray& type, const QByteArray& extraHeaders);
  void writePiece(const QByteArray& piece);
  void endStream();
  void failStream();
  // Whether the socket holds little enough unsent to take another piece; when not, `onDrained`
  // is called once it does.
  bool writable() const;
  void whenDrained(std::function<void()> onDrained) { m_onDrained = std::move(onDrained); }
  // Takes the socket out of this object (for the WebSocket), which then goes away.
  QTcpSocket* release();
  bool closing() const { return m_closeAfter; }

 private:
  void readRequests();
  void finish();
  void refuse(int status, const char* why);
  void closeIdle();

  QTcpSocket* m_socket;
  PageServer* m_server;
  QTimer m_idle;
  bool m_busy = false;        // a request is being answered (a stream may take a while)
  bool m_keepAlive = true;    // of the request being answered
  bool m_closeAfter = false;  // the connection ends once the answer is out
  bool m_streaming = false;
  qint64 m_unreadHead = 0;    // a WebSocket handshake left in the socket until it is taken
  std::function<void()> m_onDrained;
};
