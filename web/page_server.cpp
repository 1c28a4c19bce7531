/*
 * Serves the page's files from a Qt resource and answers the JSON API. It also hands /live
 * WebSocket upgrades to LivePush. listen opens one QTcpServer per address of the host, and accept
 * wraps each connection in an HttpClient. That client calls handle() for each request head and
 * clientGone() when it ends. onSample records the newest reply and widens the span of values sent
 * with the next push; it pushes only once kPushMs have passed since the last one. The 500 ms watch
 * timer notes connection and freshness changes as events, and pushes a held reply or a heartbeat.
 * Ranged API paths check from, to and points, then pass the work to the webwalk functions.
 */
#include "web/page_server.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cmath>

#include "core/http_request.h"
#include "web/api_json.h"
#include "web/http_client.h"
#include "web/live_push.h"
#include "web/range_walk.h"

// The page's files live in a resource built from web/page and the chart library's package.
static void initPageResource() { Q_INIT_RESOURCE(web_page); }

namespace {

// A push goes out when a reply comes and the last one is at least this old: at most 4 a second
// per client, as often as a person reads a number, and on the wake-up the reply brought
// anyway. Each push carries the extremes of the replies it stands for, so the page's chart
// misses nothing between two of them.
constexpr int64_t kPushMs = 250;
// The state's watch: the sensor lost, gone quiet or back, and a push without a new value so
// the page's age moves on (and the newest reply, when it came too soon after a push, follows).
// A coarse timer, so its wake-ups fall in with the line's where they can.
constexpr int kWatchMs = 500;
// Pages get a push at least this often even with nothing new, so the age they show keeps moving.
constexpr int64_t kHeartbeatMs = 1000;
constexpr int64_t kMostRangeSeconds = 400LL * 86400;  // history, events, statistics
constexpr int64_t kMostCsvSeconds = 31LL * 86400;     // a month of rows, about 200 MB
// A month of minutes: the statistics hold every minute of the range (about 100 bytes each).
constexpr int64_t kMostSpcSeconds = 31LL * 86400;
// Bounds and default for the "points" parameter of /api/history.
constexpr int kMostPoints = 4000, kDefaultPoints = 1000;
// Events beyond this many are cut from the answer, and the oldest go first.
constexpr size_t kMostEvents = 1000;

// Milliseconds on a monotonic clock started by the first call, so the first value is near 0 and
// wall-clock changes do not move it.
int64_t steadyMs() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

// A URL path, the resource it is read from, and the Content-Type it is sent with.
struct StaticFile {
  const char* path;
  const char* resource;
  const char* type;
};
// Only these exact paths are served as files; "/" and "/index.html" give the same file.
const StaticFile kFiles[] = {
    {"/", ":/web/index.html", "text/html; charset=utf-8"},
    {"/index.html", ":/web/index.html", "text/html; charset=utf-8"},
    {"/app.js", ":/web/app.js", "text/javascript; charset=utf-8"},
    {"/style.css", ":/web/style.css", "text/css; charset=utf-8"},
    {"/uPlot.iife.min.js", ":/web/uPlot.iife.min.js", "text/javascript; charset=utf-8"},
    {"/uPlot.min.css", ":/web/uPlot.min.css", "text/css; charset=utf-8"},
};

// Everything the page loads comes from this server; nothing runs inline.
const QByteArray kPageHeaders =
    "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; "
    "connect-src 'self'; img-src 'self' data:; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'\r\n";

// A whole number of seconds since 1970 in `text`; false for anything else.
bool parseSeconds(const std::string& text, int64_t* out) {
  // Digits only, at most 12 of them: that keeps the value below 10^12, so std::stoll cannot
  // overflow. "600" is accepted; "", "-5" and "1e9" are not.
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *out = std::stoll(text);
  return true;
}

}  // namespace

// The watch timer is only set up here; listen starts it once a server is bound.
PageServer::PageServer(WebSource* source, const WebLimits& limits, WebLog log)
    : m_source(source),
      m_limits(limits),
      m_log(log),
      m_live(std::make_unique<LivePush>(limits.maxClients, limits.idleSeconds)) {
  // Registers the web_page resource, so the ":/web/" paths in kFiles can be opened.
  initPageResource();
  m_watch.setInterval(kWatchMs);
  m_watch.setTimerType(Qt::CoarseTimer);
  connect(&m_watch, &QTimer::timeout, this, [this] { watch(); });
}

PageServer::~PageServer() {
  // Clients still in the set are deleted directly here.
  for (HttpClient* c : m_clients) delete c;
  m_clients.clear();
}

int PageServer::port() const {
  // The first server's port after listen, 0 before it; when port 0 was asked for, this is the port
  // the system picked.
  return m_servers.empty() ? 0 : m_servers.front()->serverPort();
}

int PageServer::liveClients() const { return m_live->clients(); }
long long PageServer::droppedPushes() const { return m_live->dropped(); }

bool PageServer::listen(const std::string& host, int port, std::vector<std::string>* bound,
                        std::string* error) {
  QList<QHostAddress> addresses;
  QHostAddress literal;
  const bool isLiteral = literal.setAddress(QString::fromStdString(host));
  // A literal address is served alone. A name is resolved and each of its distinct addresses gets
  // a server.
  if (isLiteral) {
    addresses << literal;
  } else {
    const QHostInfo info = QHostInfo::fromName(QString::fromStdString(host));
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
      *error = "cannot resolve " + host + ": " + info.errorString().toStdString();
      return false;
    }
    for (const QHostAddress& a : info.addresses())
      if (!addresses.contains(a)) addresses << a;
  }
  // The new servers are kept aside until every address is bound. On any failure they are destroyed
  // on return, and m_servers stays as it was.
  std::vector<std::unique_ptr<QTcpServer>> servers;
  std::vector<std::string> names;
  for (const QHostAddress& a : addresses) {
    auto server = std::make_unique<QTcpServer>();
    // IPv6 is bracketed so the reported "host:port" is unambiguous, as in "[::1]:8080".
    const std::string host = a.protocol() == QAbstractSocket::IPv6Protocol
                                 ? "[" + a.toString().toStdString() + "]"
                                 : a.toString().toStdString();
    if (!server->listen(a, static_cast<quint16>(port))) {
      // A name may resolve to a family this machine does not carry; a literal is served as given.
      if (!isLiteral && server->serverError() == QAbstractSocket::SocketAddressNotAvailableError)
        continue;
      *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " +
               server->errorString().toStdString();
      return false;
    }
    // The raw pointer stays valid after the unique_ptr moves into m_servers, so the lambda can
    // name its own server.
    QTcpServer* raw = server.get();
    connect(raw, &QTcpServer::newConnection, this, [this, raw] { accept(raw); });
    // serverPort() gives the port actually bound, which matters when port 0 was asked for.
    names.push_back(host + ":" + std::to_string(raw->serverPort()));
    servers.push_back(std::move(server));
  }
  // Reached when every resolved address was skipped as not available here.
  if (servers.empty()) {
    *error = "none of the addresses of " + host + " is on this machine";
    return false;
  }
  m_servers = std::move(servers);
  *bound = names;
  m_watch.start();
  return true;
}

void PageServer::accept(QTcpServer* server) {
  while (server->hasPendingConnections()) {
    QTcpSocket* socket = server->nextPendingConnection();
    // Beyond four times the live-client limit, a connection gets a fixed 503 written straight to
    // the socket. It is counted in m_refused and deleted once it disconnects, with no HttpClient
    // made.
    if (static_cast<int>(m_clients.size()) >= 4 * m_limits.maxClients) {
      ++m_refused;
      socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                    "Connection: close\r\nContent-Length: 38\r\n\r\n"
                    "{\"error\":\"too many connections, later\"}");
      socket->disconnectFromHost();
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      continue;
    }
    auto* client = new HttpClient(socket, this);
    // Parenting to the server also ties the client's lifetime to this object.
    client->setParent(this);
    m_clients.insert(client);
  }
}

void PageServer::clientGone(HttpClient* client) {
  // erase returns 0 for a client already gone, so a second call deletes nothing. deleteLater is
  // used because the call may come from inside the client's own slots.
  if (m_clients.erase(client)) client->deleteLater();
}

// A static member that takes `self` as void*, for a plain callback. With no page open, the span is
// reset to the newest value and nothing is pushed. With pages open, replies 410, 415 and 408
// within one 250 ms window widen the span to {408, 415, 3}.
void PageServer::onSample(void* self, const LiveSample& sample) {
  auto* s = static_cast<PageServer*>(self);
  s->m_newest = sample;
  s->m_newestAtMs = steadyMs();
  const uint16_t v = sample.values.mvalue;
  webjson::LiveSpan& span = s->m_span;
  if (s->m_live->clients() == 0 || span.replies == 0) {
    span = webjson::LiveSpan{v, v, 1};  // with no page open, a span holds the newest alone
    if (s->m_live->clients() == 0) return;
  } else {
    span.min = std::min(span.min, v);
    span.max = std::max(span.max, v);
    ++span.replies;
  }
  // Too soon after the last push: the reply is only held, and watch() sends it once kPushMs have
  // passed.
  if (s->m_newestAtMs - s->m_sentAtMs < kPushMs) return;
  const WebServiceState state = s->m_source->webState();
  // A reply that has just come is fresh whenever the sensor counts as connected.
  s->push(state, state.connected);
}

void PageServer::note(const char* kind, const std::string& text) {
  // Stamped with wall-clock milliseconds; LivePush keeps the newest events for pages that open
  // later.
  m_live->event(webjson::LiveEvent(QDateTime::currentMSecsSinceEpoch(), kind, text));
}

void PageServer::watch() {
  const WebServiceState state = m_source->webState();
  const bool any = m_newest.sequence > 0;
  // -1 marks that no reply has come yet.
  const double age = any ? (steadyMs() - m_newestAtMs) / 1000.0 : -1.0;
  const bool fresh = any && state.connected && age <= m_limits.staleAfter;
  // What the page lists as it happens; the history keeps its own events.
  const bool told = state.connected != m_wasConnected ||
                    (state.connected && any && fresh != m_wasFresh && (!fresh || m_saidStale));
  // A change of connection outranks a freshness change in the same tick, so only one event is
  // noted.
  if (state.connected != m_wasConnected)
    note(state.connected ? "connected" : "lost",
         state.connected ? "connected to " + state.device : "the sensor on " + state.device +
                                                                " is lost");
  else if (told)
    note(fresh ? "fresh" : "stale",
         fresh ? "the sensor answers again"
               : "no reply from the sensor for more than " +
                     std::to_string(static_cast<int>(std::ceil(m_limits.staleAfter))) + " s");
  // m_saidStale is set only on the tick that goes from fresh to stale while connected. It is
  // cleared on losing the connection or on being fresh again.
  if (!state.connected || fresh) m_saidStale = false;
  else if (m_wasFresh) m_saidStale = true;
  m_wasConnected = state.connected;
  m_wasFresh = fresh;
  // Events are still noted with no page open; only the push is skipped.
  if (m_live->clients() == 0) return;
  const int64_t now = steadyMs();
  // A reply held by onSample because it came within kPushMs of the previous push.
  const bool unsent = m_newest.sequence != m_sentSequence && now - m_sentAtMs >= kPushMs;
  if (told || unsent || now - m_sentAtMs >= kHeartbeatMs) push(state, fresh);
}

void PageServer::push(const WebServiceState& state, bool fresh) {
  const bool any = m_newest.sequence > 0;
  const int64_t now = steadyMs();
  const double age = any ? (now - m_newestAtMs) / 1000.0 : -1.0;
  // The span moves into m_sentSpan and is emptied only when a new reply is sent. A heartbeat with
  // no new reply repeats the last span, and the empty span makes onSample start over from the next
  // value.
  if (m_newest.sequence != m_sentSequence) {
    m_sentSpan = m_span;
    m_span = webjson::LiveSpan{};
  }
  m_sentSequence = m_newest.sequence;
  m_sentAtMs = now;
  m_live->push(webjson::Live(any ? &m_newest : nullptr, age, !fresh, m_sentSpan, state,
                             m_limits.staleAfter, m_live->clients(), m_live->dropped()));
}

void PageServer::handle(HttpClient* client, const http::RequestHead& head) {
  // Checked first, so every other path only ever sees GET.
  if (head.method != "GET") return client->respondJsonError(405, "only GET is served");
  const std::string& path = head.path;
  if (path == "/live") {
    if (!head.webSocket)
      return client->respondJsonError(400, "/live is a WebSocket: ask for an upgrade");
    if (m_live->full())
      return client->respondJsonError(503, "too many live clients, try again later");
    // The socket still holds the unread handshake. release detaches it, clientGone deletes the
    // HttpClient later, and LivePush's server reads the handshake.
    QTcpSocket* socket = client->release();
    clientGone(client);
    m_live->adopt(socket);
    return;
  }
  for (const StaticFile& f : kFiles) {
    if (path != f.path) continue;
    QFile file(QString::fromLatin1(f.resource));
    if (!file.open(QIODevice::ReadOnly))
      return client->respondJsonError(500, "the page is missing from this build");
    // The Content-Security-Policy lines go only with HTML.
    const bool html = QByteArray(f.type).startsWith("text/html");
    return client->respond(200, f.type, file.readAll(), html ? kPageHeaders : QByteArray());
  }
  if (path == "/api/state") {
    const bool any = m_newest.sequence > 0;
    const double age = any ? (steadyMs() - m_newestAtMs) / 1000.0 : -1.0;
    const WebServiceState state = m_source->webState();
    // The same test as watch() uses for fresh, negated.
    const bool stale = !(any && state.connected && age <= m_limits.staleAfter);
    return client->respond(200, "application/json",
                           webjson::Live(any ? &m_newest : nullptr, age, stale, {}, state,
                                         m_limits.staleAfter, m_live->clients(),
                                         m_live->dropped()));
  }
  if (path == "/api/pages") {
    uint16_t words[2][15];
    // The words are read only when webPages returns true; otherwise Pages sends null values.
    const bool read = m_source->webPages(words);
    return client->respond(200, "application/json", webjson::Pages(read ? words : nullptr));
  }
  const bool ranged = path == "/api/history" || path == "/api/events" || path == "/api/spc" ||
                      path == "/api/csv";
  if (!ranged) return client->respondJsonError(404, "no such page");

  // Every range: whole seconds since 1970, [from, to); the last ten minutes when left out.
  const int64_t now = QDateTime::currentSecsSinceEpoch();
  // The default is the last ten minutes; to is now + 1 because `to` is excluded and the current
  // second should be in range.
  int64_t from = now - 600, to = now + 1;
  auto value = [&head](const char* name) {
    auto it = head.query.find(name);
    return it == head.query.end() ? std::string() : it->second;
  };
  // An absent value keeps the default; a value present but not digits gives 400.
  if ((!value("from").empty() && !parseSeconds(value("from"), &from)) ||
      (!value("to").empty() && !parseSeconds(value("to"), &to)))
    return client->respondJsonError(400, "from and to are whole seconds since 1970-01-01 UTC");
  if (to <= from) return client->respondJsonError(400, "to must lie after from");
  // A CSV range from 0 to 40 days' worth of seconds goes past 31 days and gets 413 "a range of at
  // most 31 days".
  const int64_t most = path == "/api/csv"   ? kMostCsvSeconds
                       : path == "/api/spc" ? kMostSpcSeconds
                                            : kMostRangeSeconds;
  if (to - from > most)
    return client->respondJsonError(
        413, QStringLiteral("a range of at most %1 days").arg(most / 86400));

  history::Reader* reader = m_source->historyReader();
  // Checked before any range is walked: without a reader every ranged path answers 503.
  if (!reader) return client->respondJsonError(503, "no history kept");
  if (path == "/api/history") {
    int points = kDefaultPoints;
    const std::string p = value("points");
    if (!p.empty()) {
      int64_t n = 0;
      // parseSeconds serves as a plain digit parser here, followed by the 1 to kMostPoints check.
      if (!parseSeconds(p, &n) || n < 1 || n > kMostPoints)
        return client->respondJsonError(400, QStringLiteral("points: 1 to %1").arg(kMostPoints));
      points = static_cast<int>(n);
    }
    return webwalk::AnswerHistory(client, reader, from, to, points);
  }
  if (path == "/api/csv") return webwalk::AnswerCsv(client, reader, from, to);
  if (path == "/api/spc")
    return webwalk::AnswerSpc(client, reader, from, to, m_source->spcBaseline());
  std::vector<history::Event> events;
  std::string error;
  if (!reader->events(from, to, &events, &error))
    return client->respondJsonError(500, "the events could not be read: " +
                                             QString::fromStdString(error));
  const bool truncated = events.size() > kMostEvents;
  // With 1250 events, the first 250 are erased and the last 1000 are sent.
  if (truncated) events.erase(events.begin(), events.end() - kMostEvents);  // the newest
  client->respond(200, "application/json", webjson::Events(from, to, events, truncated));
}
