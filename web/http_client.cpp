#include "web/http_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <string>

#include "core/http_request.h"
#include "web/page_server.h"

namespace {

constexpr qint64 kMostUnsent = 1 << 20;  // bytes a stream leaves unsent before it waits

// The status line and the headers every answer carries: nothing cached, nothing sniffed.
QByteArray headLines(int status, const QByteArray& type, bool close,
                      const QByteArray& extra) {
  QByteArray h = "HTTP/1.1 " + QByteArray::number(status) + ' ' + http::ReasonPhrase(status) +
                 "\r\n";
  h += "Content-Type: " + type + "\r\n";
  h += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
  h += "Referrer-Policy: no-referrer\r\n";
  h += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
  return h + extra;
}

}  // namespace

HttpClient::HttpClient(QTcpSocket* socket, PageServer* server)
    : m_socket(socket), m_server(server) {
  m_socket->setParent(this);
  m_idle.setSingleShot(true);
  m_idle.setInterval(static_cast<int>(server->limits().idleSeconds * 1000));
  connect(&m_idle, &QTimer::timeout, this, [this] { closeIdle(); });
  connect(m_socket, &QTcpSocket::readyRead, this, [this] { readRequests(); });
  connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
    if (m_busy) m_idle.start();  // a stream that moves is not idle
    if (m_onDrained && writable()) {
      auto next = std::move(m_onDrained);
      m_onDrained = nullptr;
      next();
    }
  });
  connect(m_socket, &QTcpSocket::disconnected, this, [this] { m_server->clientGone(this); });
  m_idle.start();
}

HttpClient::~HttpClient() = default;

void HttpClient::closeIdle() {
  // A client that began a request and stopped is told why; one that sent nothing just goes.
  if (!m_busy && m_socket->bytesAvailable() > 0) {
    refuse(408, "no whole request");
    return;
  }
  m_socket->abort();
  m_server->clientGone(this);
}

void HttpClient::refuse(int status, const char* why) {
  m_closeAfter = true;
  respondJsonError(status, QString::fromUtf8(why));
}

void HttpClient::readRequests() {
  m_idle.start();
  while (!m_busy && !m_closeAfter && m_socket->bytesAvailable() > 0) {
    // The head is only looked at until it is whole, so a WebSocket upgrade leaves it in the
    // socket for the WebSocket server to read.
    const QByteArray data = m_socket->peek(kHeadLimit);
    http::RequestHead head;
    size_t headBytes = 0;
    std::string why;
    const http::HeadResult r =
        http::ParseHead(data.constData(), static_cast<size_t>(data.size()), kHeadLimit, &head,
                        &headBytes, &why);
    if (r == http::HeadResult::Incomplete) return;
    if (r == http::HeadResult::TooLarge) return refuse(413, "the request head is over 8192 bytes");
    if (r == http::HeadResult::Malformed) return refuse(400, why.c_str());
    if (head.contentLength != 0) {
      // Nothing here takes a body; one is never read, so the connection cannot go on.
      m_socket->read(static_cast<qint64>(headBytes));
      return refuse(head.method == "GET" ? 413 : 405,
                    head.method == "GET" ? "a request body is not taken" : "only GET is served");
    }
    if (head.webSocket && head.method == "GET") {
      m_busy = true;
      m_keepAlive = false;  // an upgrade refused leaves nothing to go on with
      m_unreadHead = static_cast<qint64>(headBytes);
      m_server->handle(this, head);  // may release the socket: nothing more here then
      return;
    }
    m_socket->read(static_cast<qint64>(headBytes));
    m_busy = true;
    m_keepAlive = head.keepAlive;
    m_server->handle(this, head);
  }
  // Requests sent ahead while one is answered wait in the socket, up to the head limit.
  if (m_busy && m_socket->bytesAvailable() > 4 * kHeadLimit) {
    m_onDrained = nullptr;
    m_socket->abort();
    m_server->clientGone(this);
  }
}

void HttpClient::finish() {
  m_busy = false;
  m_streaming = false;
  if (m_closeAfter || !m_keepAlive) {
    m_closeAfter = true;
    m_socket->disconnectFromHost();  // after what is still unsent
    return;
  }
  m_idle.start();
  if (m_socket->bytesAvailable() > 0)
    QTimer::singleShot(0, this, [this] { readRequests(); });
}

void HttpClient::respond(int status, const QByteArray& type, const QByteArray& body,
                         const QByteArray& extraHeaders) {
  if (status >= 400 && status != 404 && status != 503) m_closeAfter = true;
  if (m_unreadHead > 0) m_socket->read(m_unreadHead);
  m_unreadHead = 0;
  const bool close = m_closeAfter || !m_keepAlive;
  QByteArray out = headLines(status, type, close, extraHeaders);
  out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
  out += body;
  m_socket->write(out);
  finish();
}

void HttpClient::respondJsonError(int status, const QString& error) {
  const QByteArray body =
      QJsonDocument(QJsonObject{{"error", error}}).toJson(QJsonDocument::Compact);
  respond(status, "application/json", body,
          status == 405 ? QByteArray("Allow: GET\r\n") : QByteArray());
}

void HttpClient::beginStream(const QByteArray& type, const QByteArray& extraHeaders) {
  m_streaming = true;
  m_socket->write(headLines(200, type, !m_keepAlive, extraHeaders) +
                  "Transfer-Encoding: chunked\r\n\r\n");
}

void HttpClient::writePiece(const QByteArray& piece) {
  if (piece.isEmpty()) return;
  m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
}

void HttpClient::endStream() {
  m_socket->write("0\r\n\r\n");
  finish();
}

void HttpClient::failStream() {
  m_onDrained = nullptr;
  m_socket->abort();
  m_server->clientGone(this);
}

bool HttpClient::writable() const { return m_socket->bytesToWrite() < kMostUnsent; }

QTcpSocket* HttpClient::release() {
  QTcpSocket* s = m_socket;
  disconnect(s, nullptr, this, nullptr);
  s->setParent(nullptr);
  m_socket = nullptr;
  return s;
}
