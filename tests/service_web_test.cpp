// The service's live page against the virtual sensor on a pseudo-terminal, with real clients:
// raw HTTP over QTcpSocket (to send what no browser sends) and QWebSocket for /live.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <set>

#include "core/spc_shifts.h"
#include "tests/support/service_fixture.h"

namespace {

// Handles events until `done()` holds or `seconds` pass; whether it held.
bool waitUntil(const std::function<bool()>& done, double seconds = 20.0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

struct Answer {
  int status = 0;  // 0: no answer
  std::string head, body;
  bool closed = false;  // the server closed the connection after it
};

// Reads one answer from `s` (Content-Length or until closed).
Answer readAnswer(QTcpSocket& s, double seconds = 20.0) {
  Answer a;
  QByteArray data;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    data += s.readAll();
    const int end = data.indexOf("\r\n\r\n");
    if (end >= 0) {
      a.head = data.left(end).toStdString();
      const int lengthAt = data.toLower().indexOf("content-length: ");
      const long long length =
          lengthAt >= 0 && lengthAt < end ? data.mid(lengthAt + 16, 12).split('\r')[0].toLongLong()
                                          : -1;
      if (length >= 0 && data.size() >= end + 4 + length) {
        a.body = data.mid(end + 4, static_cast<int>(length)).toStdString();
        break;
      }
    }
    if (s.state() != QAbstractSocket::ConnectedState) break;
    if (std::chrono::steady_clock::now() > until) break;
    s.waitForReadyRead(100);
  }
  if (a.head.rfind("HTTP/1.1 ", 0) == 0) a.status = std::stoi(a.head.substr(9, 3));
  if (s.state() == QAbstractSocket::ConnectedState) s.waitForDisconnected(300);
  a.closed = s.state() != QAbstractSocket::ConnectedState;
  return a;
}

Answer exchange(int port, const QByteArray& request, const char* host = "127.0.0.1") {
  QTcpSocket s;
  s.connectToHost(QString::fromLatin1(host), static_cast<quint16>(port));
  if (!s.waitForConnected(5000)) return {};
  s.write(request);
  s.waitForBytesWritten(5000);
  return readAnswer(s);
}

Answer get(int port, const std::string& target) {
  return exchange(port, QByteArray::fromStdString("GET " + target +
                                                  " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
}

QJsonObject json(const std::string& text) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// A browser's live link: every message it got, parsed.
struct Live {
  explicit Live(int port) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& m) {
      const QJsonObject o = QJsonDocument::fromJson(m.toUtf8()).object();
      (o["type"] == "event" ? events : values).push_back(o);
    });
    QObject::connect(&socket, &QWebSocket::connected, [this] { opened = true; });
    QObject::connect(&socket, &QWebSocket::stateChanged, [this](QAbstractSocket::SocketState s) {
      if (s == QAbstractSocket::UnconnectedState) closed = true;
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/live").arg(port)));
  }
  QWebSocket socket;
  std::vector<QJsonObject> values, events;
  bool opened = false, closed = false;
};

class ServiceWeb : public Service {
 protected:
  void SetUp() override {
    Service::SetUp();
    httpPort = FreeTcpPort();
    modbusPort = 0;
  }
  void startWeb(const QStringList& more = {}) {
    start(QStringList{"--http", QString::number(httpPort)} + more);
    ASSERT_TRUE(waitForLog("<6>connected to " + device)) << log;
  }
  int httpPort = 0;
};

TEST_F(ServiceWeb, ServesOnTheLoopbackAddressOnlyAndAPortTakenStopsTheStart) {
  startWeb();
  const Answer a = get(httpPort, "/api/state");
  ASSERT_EQ(a.status, 200) << a.head;
  EXPECT_EQ(json(a.body)["connected"], true);
  // 127.0.0.2 is this machine too: a server bound to every address would answer there.
  QTcpSocket other;
  other.connectToHost(QStringLiteral("127.0.0.2"), static_cast<quint16>(httpPort));
  EXPECT_FALSE(other.waitForConnected(3000));

  // A second service asked for the same port says so and ends with status 1, as for Modbus.
  QProcess second;
  second.start(QStringLiteral(ORVEX_BINARY_DIR "/serve/orvex-zevord"),
               {"--simulate", "--http", QString::number(httpPort)});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 1);
  const std::string err = second.readAllStandardError().toStdString();
  EXPECT_NE(err.find("<3>http: cannot listen on 127.0.0.1 port " + std::to_string(httpPort)),
            std::string::npos) << err;
}

// Nothing but GET is served, and no request of any method reaches the sensor.
TEST_F(ServiceWeb, OnlyGetIsServedAndNoRequestWritesToTheSensor) {
  startWeb();
  sensor->clearReceived();
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "HEAD", "OPTIONS"}) {
    for (const char* target : {"/", "/api/pages", "/api/state"}) {
      const Answer a = exchange(httpPort, QByteArray(method) + ' ' + target +
                                              " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
      EXPECT_EQ(a.status, 405) << method << ' ' << target;
      EXPECT_NE(a.head.find("Allow: GET"), std::string::npos) << a.head;
    }
  }
  // A form post with a body is refused too, without reading it.
  EXPECT_EQ(exchange(httpPort, "POST /api/pages HTTP/1.1\r\nContent-Length: 5\r\n\r\nx=100").status,
            405);
  const std::vector<sim::ReceivedFrame> frames = sensor->receivedFrames();
  EXPECT_EQ(countOrders(frames, kWriteRamPage) + countOrders(frames, kWriteEepromPage) +
                countOrders(frames, kTeach),
            0);
  const QJsonObject pages = json(get(httpPort, "/api/pages").body);
  EXPECT_EQ(pages["read"], true);
  EXPECT_EQ(pages["pages"].toArray().size(), 2);
}

// What a confused or hostile client sends gets a clear answer and the connection closed; the
// service goes on serving.
TEST_F(ServiceWeb, MalformedAndHugeRequestsAreAnsweredAndHarmNothing) {
  startWeb({"--history", "off"});
  const struct {
    const char* name;
    QByteArray request;
    int status;
  } cases[] = {
      {"not http", "hello there\r\n\r\n", 400},
      {"another version", "GET / HTTP/2.0\r\n\r\n", 400},
      {"no path", "GET index.html HTTP/1.1\r\n\r\n", 400},
      {"bad escape", "GET /api/state%zz HTTP/1.1\r\n\r\n", 400},
      {"header without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", 400},
      {"control byte", QByteArray("GET / HTTP/1.1\r\nHost: a\x01" "b\r\n\r\n"), 400},
      {"head over 8 KiB", "GET /?" + QByteArray(20000, 'a') + " HTTP/1.1\r\n\r\n", 413},
      {"a body", "GET / HTTP/1.1\r\nContent-Length: 100000000\r\n\r\n", 413},
      {"range backwards", "GET /api/spc?from=200&to=100 HTTP/1.1\r\n\r\n", 400},
      {"range not a number", "GET /api/spc?from=yesterday HTTP/1.1\r\n\r\n", 400},
      {"range of ten years", "GET /api/spc?from=0&to=315360000 HTTP/1.1\r\n\r\n", 413},
      {"plain GET on the socket", "GET /live HTTP/1.1\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    const Answer a = exchange(httpPort, c.request);
    EXPECT_EQ(a.status, c.status) << c.name << ": " << a.head;
    EXPECT_FALSE(json(a.body)["error"].toString().isEmpty()) << c.name << ": " << a.body;
    EXPECT_TRUE(a.closed) << c.name;
  }
  // Pieces of a head one byte at a time are put together.
  QTcpSocket slow;
  slow.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(httpPort));
  ASSERT_TRUE(slow.waitForConnected(5000));
  for (char c : QByteArray("GET /api/state HTTP/1.1\r\n\r\n")) {
    slow.write(&c, 1);
    slow.waitForBytesWritten(1000);
  }
  EXPECT_EQ(readAnswer(slow).status, 200);
  // This service keeps no history: the history's endpoints say so.
  for (const char* target : {"/api/history", "/api/events", "/api/spc", "/api/csv"}) {
    const Answer a = get(httpPort, target);
    EXPECT_EQ(a.status, 503) << target;
    EXPECT_EQ(json(a.body)["error"], "no history kept") << target;
  }
  EXPECT_EQ(get(httpPort, "/api/state").status, 200);
  EXPECT_EQ(service.state(), QProcess::Running);
}

// The live link pushes the newest value, at most 4 times a second: the replies between pushes
// are never queued, yet each push carries their extremes and count, so every reply the sensor
// gave (by its own count) is accounted for by exactly one push.
TEST_F(ServiceWeb, LiveLinkPushesChangingValuesAtMostFourTimesASecondAccountingForEveryReply) {
  startWeb();
  Live live(httpPort);
  ASSERT_TRUE(waitUntil([&] {
    return live.values.size() >= 13 && !live.values.back()["value"].isNull();
  })) << log;
  std::set<int> measured;
  std::vector<QJsonObject> pushed;
  for (const QJsonObject& m : live.values)
    if (!m["value"].isNull()) pushed.push_back(m["value"].toObject());
  ASSERT_GE(pushed.size(), 11u);
  double accounted = 0;
  bool spread = false;
  for (size_t i = 1; i < pushed.size(); ++i) {
    const QJsonObject& v = pushed[i];
    EXPECT_GE(v["sequence"].toDouble(), pushed[i - 1]["sequence"].toDouble());
    measured.insert(v["measured_px"].toInt());
    EXPECT_FALSE(v["stale"].toBool());
    EXPECT_LE(v["min_px"].toInt(), v["measured_px"].toInt()) << i;
    EXPECT_GE(v["max_px"].toInt(), v["measured_px"].toInt()) << i;
    spread = spread || v["min_px"].toInt() < v["max_px"].toInt();
    if (v["sequence"] != pushed[i - 1]["sequence"]) accounted += v["replies"].toDouble();
  }
  EXPECT_GT(measured.size(), 1u) << "the value on the page never changes";
  EXPECT_TRUE(spread) << "no push told of the replies between two pushes";
  EXPECT_EQ(accounted, pushed.back()["sequence"].toDouble() - pushed.front()["sequence"].toDouble());
  // The span between the first and the last push in the sensor's wall-clock stamps: four
  // pushes a second at most (a reply's period, 40 ms, of slack at either end).
  const double spanMs = pushed.back()["wall_ms"].toDouble() - pushed.front()["wall_ms"].toDouble();
  const double intervals = static_cast<double>(pushed.size() - 1);
  EXPECT_GE(spanMs + 80.0, intervals * 250.0) << pushed.size() << " pushes in " << spanMs << " ms";
  // The sensor answered more often than that: those between pushes were coalesced.
  EXPECT_GT(pushed.back()["sequence"].toDouble() - pushed.front()["sequence"].toDouble(),
            intervals);
}

// A silent sensor: the pushed value is marked stale (the old value kept, its age growing) and
// an event tells the page.
TEST_F(ServiceWeb, ASilentSensorMakesTheValueStaleWithAnEvent) {
  startWeb();
  Live live(httpPort);
  ASSERT_TRUE(waitUntil([&] { return !live.values.empty() && !live.values.back()["value"].isNull(); }));
  sensor->setFault(sim::Fault::Silent);
  ASSERT_TRUE(waitUntil([&] {
    for (const QJsonObject& e : live.events)
      if (e["kind"] == "stale" || e["kind"] == "lost") return true;
    return false;
  })) << log;
  ASSERT_TRUE(waitUntil([&] {
    const QJsonObject v = live.values.back()["value"].toObject();
    return v["stale"].toBool() && v["age_s"].toDouble() > 1.0;
  }));
  const QJsonObject state = json(get(httpPort, "/api/state").body);
  EXPECT_TRUE(state["value"].toObject()["stale"].toBool());
  EXPECT_FALSE(state["value"].toObject()["measured_px"].isNull());
}

TEST_F(ServiceWeb, ClientsBeyondTheLimitAreRefusedAndIdleOnesClosed) {
  startWeb({"--http-max-clients", "2", "--http-idle-timeout", "1"});
  Live first(httpPort), secondLive(httpPort);
  ASSERT_TRUE(waitUntil([&] { return first.opened && secondLive.opened; }));
  Live third(httpPort);
  ASSERT_TRUE(waitUntil([&] { return third.closed; }));
  EXPECT_FALSE(third.opened);
  // The two held still get their values (their browsers answer the pings).
  const size_t before = first.values.size();
  ASSERT_TRUE(waitUntil([&] { return first.values.size() > before + 3; }))
      << first.socket.closeReason().toStdString();
  EXPECT_FALSE(first.closed);

  // Plain connections: eight at most (four per live client); the ninth is told to come later.
  std::vector<std::unique_ptr<QTcpSocket>> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(std::make_unique<QTcpSocket>());
    held.back()->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(httpPort));
    ASSERT_TRUE(held.back()->waitForConnected(5000));
  }
  const Answer refused = exchange(httpPort, "GET /api/state HTTP/1.1\r\n\r\n");
  EXPECT_EQ(refused.status, 503);
  // Idle ones are closed: one that said nothing, one that began a request and stopped (408).
  held[0]->write("GET /api/sta");
  const Answer stopped = readAnswer(*held[0]);
  EXPECT_EQ(stopped.status, 408);
  EXPECT_TRUE(stopped.closed);
  for (auto& s : held)
    EXPECT_TRUE(s->state() != QAbstractSocket::ConnectedState || s->waitForDisconnected(10000));
  // With the idle ones gone there is room again.
  EXPECT_EQ(get(httpPort, "/api/state").status, 200);

  // A live page whose browser hangs (it never answers a ping) is closed as well, and its
  // place is free again.
  first.socket.close();
  ASSERT_TRUE(waitUntil([&] { return first.closed; }));
  QTcpSocket hung;
  hung.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(httpPort));
  ASSERT_TRUE(hung.waitForConnected(5000));
  hung.write("GET /live HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  ASSERT_TRUE(hung.waitForReadyRead(5000));
  EXPECT_TRUE(hung.peek(12) == "HTTP/1.1 101") << hung.peek(200).toStdString();
  EXPECT_TRUE(hung.waitForDisconnected(10000));
  Live again(httpPort);
  EXPECT_TRUE(waitUntil([&] { return again.opened; }));
}

TEST_F(ServiceWeb, ReloadMovesThePageOrKeepsItWhenTheNewPortIsTaken) {
  const std::string conf = dir.file("service.conf");
  WriteAll(conf, "http=127.0.0.1:" + std::to_string(httpPort) + "\n");
  start({"--config", QString::fromStdString(conf)});
  ASSERT_TRUE(waitForLog("<6>connected to " + device)) << log;
  ASSERT_EQ(get(httpPort, "/api/state").status, 200);

  const int moved = FreeTcpPort();
  WriteAll(conf, "http=" + std::to_string(moved) + "\n");
  ::kill(static_cast<pid_t>(service.processId()), SIGHUP);
  ASSERT_TRUE(waitForLog("reload: configuration read again")) << log;
  EXPECT_EQ(get(moved, "/api/state").status, 200);
  EXPECT_EQ(get(httpPort, "/api/state").status, 0);

  QTcpServer holder;  // someone else has the next port
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  WriteAll(conf, "http=" + std::to_string(holder.serverPort()) + "\n");
  ::kill(static_cast<pid_t>(service.processId()), SIGHUP);
  ASSERT_TRUE(waitForLog("<3>http: cannot listen")) << log;
  ASSERT_TRUE(waitForLog("reload: configuration read again", 2)) << log;
  EXPECT_EQ(get(moved, "/api/state").status, 200);
}

// The shift in /api/state is the one the service's clock is in, by its machine's time zone (two
// hours east of UTC here, so a service that ignored it would be two hours off); a reload with a
// bad list keeps the shifts it had, a good one changes them at once.
TEST_F(ServiceWeb, StateTellsTheServicesShiftAndAReloadChangesOrKeepsIt) {
  const std::string conf = dir.file("service.conf");
  const std::string head = "http=127.0.0.1:" + std::to_string(httpPort) + "\n";
  WriteAll(conf, head + "shifts=22:00,06:00,14:00\n");
  start({"--config", QString::fromStdString(conf)}, true, {"TZ=ORV-2"});
  ASSERT_TRUE(waitForLog("<6>connected to " + device)) << log;
  constexpr int kOffset = 2 * 3600;

  // The shift of `list` at some moment of the request (it may start while it is asked).
  auto expectShift = [&](const char* list) {
    spc::ShiftTable table;
    std::string error;
    ASSERT_TRUE(spc::ParseShifts(list, &table, &error)) << error;
    const int64_t before = std::time(nullptr);
    const Answer a = get(httpPort, "/api/state");
    const int64_t after = std::time(nullptr);
    ASSERT_EQ(a.status, 200) << a.body;
    const QJsonObject shift = json(a.body)["shift"].toObject();
    const spc::ShiftSpan span = spc::ShiftAt(table, before, kOffset);
    const spc::ShiftSpan later = spc::ShiftAt(table, after, kOffset);
    const int64_t from = static_cast<int64_t>(shift["from"].toDouble());
    const spc::ShiftSpan& seen = from == later.start ? later : span;
    EXPECT_EQ(shift["name"].toString().toStdString(), spc::ShiftName(seen.index)) << a.body;
    EXPECT_EQ(from, seen.start) << a.body;
    EXPECT_EQ(static_cast<int64_t>(shift["to"].toDouble()), seen.end) << a.body;
    EXPECT_EQ(shift["utc_offset_s"].toInt(), kOffset) << a.body;
  };
  expectShift("22:00,06:00,14:00");

  WriteAll(conf, head + "shifts=06:00,14:00,22:60\n");
  ::kill(static_cast<pid_t>(service.processId()), SIGHUP);
  ASSERT_TRUE(waitForLog("the configuration stays as it was")) << log;
  EXPECT_NE(log.find("line 2: shifts: '06:00,14:00,22:60' is not a list of shift starts: shift 3"),
            std::string::npos)
      << log;
  expectShift("22:00,06:00,14:00");

  WriteAll(conf, head + "shifts=00:00\n");
  ::kill(static_cast<pid_t>(service.processId()), SIGHUP);
  ASSERT_TRUE(waitForLog("reload: the shifts start at 00:00 (local time)")) << log;
  expectShift("00:00");
}

}  // namespace
