// The service's read-only web page: an HTTP/1.1 server on the event loop that serves the page,
// its script, style and chart library (built into the program), a few JSON endpoints and a
// WebSocket (/live) that pushes the newest value at most 4 times a second. GET only: no
// request changes the sensor or the service. Binds exactly the addresses it is given, holds a
// bounded number of clients, closes idle ones, answers a malformed request 400 and a too large
// one 413, and keeps no more than a bounded amount of data for any client.
#pragma once
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/history_rows.h"
#include "core/live_sample.h"
#include "core/spc_limits.h"

namespace webjson {
// The measured value's extremes over the replies a push stands for (those since the one
// before), so a chart fed by pushes misses no excursion between two of them.
struct LiveSpan {
  uint16_t min = 0, max = 0;  // px
  uint32_t replies = 0;       // 0: the newest reply alone
};
}  // namespace webjson

class QTcpServer;
class HttpClient;
class LivePush;
namespace http {
struct RequestHead;
}

struct WebLimits {
  int maxClients = 16;        // WebSockets at once; four times as many other HTTP connections
  double idleSeconds = 60.0;  // a connection without a request (a WebSocket without a pong)
  double staleAfter = 1.0;    // seconds after its reply when the newest value counts as stale
};

// What the service tells of itself for the state line.
struct WebServiceState {
  std::string device;          // the sensor's port
  bool connected = false;      // the port is open and the sensor identified
  bool polling = false;        // the run loop is polling
  std::string broker;          // the MQTT broker's state; empty: no broker configured
  int modbusClients = -1;      // -1: no Modbus server
  // The shift the service's clock is in, by the local time of its machine; empty name: none.
  std::string shiftName;       // "Shift 2"
  int64_t shiftFrom = 0, shiftTo = 0;  // seconds since 1970 UTC, [from, to)
  int utcOffset = 0;           // seconds east of UTC in force now
};

class WebSource {
 public:
  virtual ~WebSource() = default;
  virtual WebServiceState webState() const = 0;
  // Both RAM pages as the sensor last confirmed them; false while none were read.
  virtual bool webPages(uint16_t out[2][15]) const = 0;
  // The history store's read side; null when no history is kept.
  virtual history::Reader* historyReader() const = 0;
  // The control limits the user fixed from a baseline of their choosing; null (the default):
  // each range is judged by limits from its own first hour.
  virtual const spc::Limits* spcBaseline() const { return nullptr; }
};

// A log line: a journal priority (3 error, 4 warning, 5 notice, 6 info) and text.
using WebLog = void (*)(int priority, const std::string& text);

class PageServer : public QObject {
 public:
  PageServer(WebSource* source, const WebLimits& limits, WebLog log);
  ~PageServer() override;

  // Listens on `host`:`port`: an IPv4 or IPv6 literal, or a name resolved now and bound on
  // every address it resolves to. False with the reason in `error`, nothing left bound.
  bool listen(const std::string& host, int port, std::vector<std::string>* bound,
              std::string* error);
  // A raw-values listener (AddRawValuesListener(PageServer::onSample, server)).
  static void onSample(void* self, const LiveSample& sample);

  // The port listened on (the one the system chose for port 0); 0 before listen().
  int port() const;
  int httpClients() const { return static_cast<int>(m_clients.size()); }
  int liveClients() const;
  long long droppedPushes() const;

  // For HttpClient: answers one request; the client is told to respond or to stream.
  void handle(HttpClient* client, const http::RequestHead& head);
  void clientGone(HttpClient* client);
  const WebLimits& limits() const { return m_limits; }
  WebLog log() const { return m_log; }

 private:
  void accept(QTcpServer* server);
  void watch();
  void push(const WebServiceState& state, bool fresh);
  void note(const char* kind, const std::string& text);

  WebSource* m_source;
  WebLimits m_limits;
  WebLog m_log;
  std::vector<std::unique_ptr<QTcpServer>> m_servers;
  std::set<HttpClient*> m_clients;
  std::unique_ptr<LivePush> m_live;
  QTimer m_watch;                    // the state's watch and the heartbeat
  LiveSample m_newest;               // sequence 0: none yet
  int64_t m_newestAtMs = 0;          // steady clock when it came, ms
  bool m_wasFresh = false, m_wasConnected = false;
  bool m_saidStale = false;          // "stale" was told: "fresh" follows when replies come back
  webjson::LiveSpan m_span;          // the replies since the last push
  webjson::LiveSpan m_sentSpan;      // those the last push stood for
  uint64_t m_sentSequence = 0;       // of the newest value pushed
  int64_t m_sentAtMs = 0;            // when the last push went out, steady clock
  long long m_refused = 0;
};
