// Publishing to a real mosquitto broker on 127.0.0.1: the built program's `monitor --mqtt`
// against the virtual sensor on a pseudo-terminal, a subscriber that checks topics and
// payloads, the publisher's queue while the broker is away, the sensor's retained state, and
// what the publisher tells its owner's log of the broker.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "publish/mqtt_publisher.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/temp_dir.h"

namespace {

QJsonObject json(const std::string& payload) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
}

long long seqOf(const std::string& payload) {
  return static_cast<long long>(json(payload).value("seq").toDouble());
}

std::vector<std::string> csvRows(const std::string& path) {
  std::vector<std::string> rows;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line))
    if (!line.empty()) rows.push_back(line);
  return rows;
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, ',');) out.push_back(f);
  return out;
}

// The last payload of `topic` among `all`, or "".
std::string last(const std::vector<ReceivedMessage>& all, const std::string& topic) {
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->topic == topic) return it->payload;
  return "";
}

long long countOn(const std::vector<ReceivedMessage>& all, const std::string& topic) {
  return std::count_if(all.begin(), all.end(),
                       [&](const ReceivedMessage& m) { return m.topic == topic; });
}

class MqttPublish : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker.start(dir.file(""))) << ReadAll(dir.file("broker.log"));
    ASSERT_TRUE(subscriber.start(broker.port(), "plant/#"));
  }

  // `orvex-zevor monitor --simulate` publishing as sensor `id`, its lines in `csv`.
  void startMonitor(QProcess& p, const std::string& id, const std::string& csv,
                    const QStringList& more = {}, std::string url = {}) {
    if (url.empty()) url = broker.url("plant");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("ORVEX_MQTT_USER", "line3");
    env.insert("ORVEX_MQTT_PASSWORD", kPassword);
    p.setProcessEnvironment(env);
    p.setProgram(QStringLiteral(ORVEX_BINARY_DIR "/orvex-zevor"));
    p.setArguments(QStringList{"monitor", "--simulate", "--csv", QString::fromStdString(csv),
                               "--mqtt", QString::fromStdString(url), "--mqtt-id",
                               QString::fromStdString(id)} + more);
    p.start();
    ASSERT_TRUE(p.waitForStarted(10000));
  }

  static constexpr const char* kPassword = "hunter2-secret";
  TempDir dir;
  TestBroker broker;
  TestSubscriber subscriber;
};

TEST_F(MqttPublish, ValuesArriveInOrderWithEachReplysFigures) {
  const std::string csv = dir.file("values.csv"), trace = dir.file("line.log");
  QProcess p;
  startMonitor(p, "s1", csv, {"--count", "40", "--trace", QString::fromStdString(trace)});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0);
  const std::string err = p.readAllStandardError().toStdString();
  EXPECT_NE(err.find(" 0 lost, 0 not sent"), std::string::npos) << err;
  // The password reaches the broker only: not the output, not the traffic log.
  EXPECT_EQ((err + p.readAllStandardOutput().toStdString() + ReadAll(trace)).find(kPassword),
            std::string::npos);

  ASSERT_TRUE(subscriber.waitFor([](const std::vector<ReceivedMessage>& all) {
    return last(all, "plant/s1/status") == "offline";
  }));
  const std::vector<std::string> values = subscriber.payloads("plant/s1/values");
  const std::vector<std::string> rows = csvRows(csv);
  ASSERT_EQ(values.size(), 40u);
  ASSERT_EQ(rows.size(), 40u);
  const char* names[] = {"left_edge", "right_edge", "edges", "measured", "micrometres",
                         "set_point", "tolerance"};
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE("reply " + std::to_string(i + 1));
    const QJsonObject v = json(values[i]);
    const std::vector<std::string> row = split(rows[i]);  // time,seconds,left_edge,...
    ASSERT_EQ(row.size(), 10u);
    EXPECT_EQ(v.value("seq").toInt(), static_cast<int>(i + 1));
    for (int f = 0; f < 7; ++f)
      EXPECT_EQ(v.value(names[f]).toInteger(), std::stoll(row[2 + f])) << names[f];
    EXPECT_EQ(v.value("in_tolerance").toBool(), row[9] == "1");
    EXPECT_GT(v.value("received_us").toDouble(), 1.6e15);
  }
  const QJsonObject info = json(subscriber.payloads("plant/s1/info").at(0));
  EXPECT_EQ(info.value("firmware").toString(), "ORVEX virtual sensor V2.20");
  EXPECT_EQ(info.value("board").toInt(), 100);
  EXPECT_EQ(subscriber.payloads("plant/s1/status"),
            (std::vector<std::string>{"online", "offline"}));
}

TEST_F(MqttPublish, KilledPublisherGoesOfflineThroughItsLastWill) {
  QProcess p;
  startMonitor(p, "k1", "/dev/null");
  ASSERT_TRUE(subscriber.waitFor([](const std::vector<ReceivedMessage>& all) {
    return last(all, "plant/k1/status") == "online" && countOn(all, "plant/k1/values") > 0;
  }));
  p.kill();  // SIGKILL: no goodbye of its own
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_TRUE(subscriber.waitFor([](const std::vector<ReceivedMessage>& all) {
    return last(all, "plant/k1/status") == "offline";
  }));
  // Retained: a subscriber that comes later learns it too.
  TestSubscriber late;
  ASSERT_TRUE(late.start(broker.port(), "plant/k1/status"));
  EXPECT_TRUE(late.waitFor([](const std::vector<ReceivedMessage>& all) {
    return !all.empty() && all.back().payload == "offline" && all.back().retained;
  }));
}

TEST_F(MqttPublish, LoopKeepsItsPaceWhileTheBrokerIsAwayAndPublishingResumes) {
  const std::string csv = dir.file("run.csv");
  QProcess p;
  startMonitor(p, "r1", csv);
  ASSERT_TRUE(subscriber.waitFor([](const std::vector<ReceivedMessage>& all) {
    return countOn(all, "plant/r1/values") >= 5;
  }));
  broker.stop();
  const long long seqBefore = seqOf(subscriber.payloads("plant/r1/values").back());
  const size_t rowsBefore = csvRows(csv).size();
  // No stall: the run loop goes on counting replies while nothing reaches the broker.
  EXPECT_TRUE(WaitUntil([&] { return csvRows(csv).size() >= rowsBefore + 30; }))
      << "rows " << csvRows(csv).size() << " of " << rowsBefore + 30;

  ASSERT_TRUE(broker.start(dir.file("")));
  // Back by itself: the queued values and new ones arrive, and the sensor is online again.
  ASSERT_TRUE(subscriber.waitFor([&](const std::vector<ReceivedMessage>& all) {
    const std::string v = last(all, "plant/r1/values");
    return !v.empty() && seqOf(v) > seqBefore + 30 && last(all, "plant/r1/status") == "online";
  }, 30.0));
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 0);
  const std::string err = p.readAllStandardError().toStdString();
  EXPECT_NE(err.find(" 0 lost"), std::string::npos) << err;
  // The order of the values is checked where no broker restarts (ValuesArriveInOrder...): around
  // a restart it is the broker's, which was seen to hand a subscriber whose session it restored
  // from its store a few values swapped (mosquitto 2.0).
}

// The broker also listens with TLS, on a certificate for 127.0.0.1 from a CA of the test's own.
class MqttPublishTls : public MqttPublish {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestCertificates(dir.file(""))) << ReadAll(dir.file("openssl.log"));
    tlsPort = broker.addTlsListener(dir.file("server.crt"), dir.file("server.key"));
    MqttPublish::SetUp();
  }
  int tlsPort = 0;
};

TEST_F(MqttPublishTls, ValuesReachTheBrokerOverTlsCheckedAgainstTheCaFile) {
  QProcess p;
  startMonitor(p, "tls1", "/dev/null",
               {"--count", "5", "--mqtt-ca", QString::fromStdString(dir.file("ca.crt"))},
               "mqtts://127.0.0.1:" + std::to_string(tlsPort) + "/plant");
  ASSERT_TRUE(p.waitForFinished(60000));
  const std::string err = p.readAllStandardError().toStdString();
  EXPECT_EQ(p.exitCode(), 0) << err;
  EXPECT_NE(err.find(" 0 lost, 0 not sent"), std::string::npos) << err;
  ASSERT_TRUE(subscriber.waitFor([](const std::vector<ReceivedMessage>& all) {
    return last(all, "plant/tls1/status") == "offline";
  })) << err;
  EXPECT_EQ(subscriber.payloads("plant/tls1/values").size(), 5u);

  // A broker whose certificate another CA signed gets nothing.
  const std::string other = dir.file("other");
  ASSERT_EQ(std::system(("openssl req -x509 " + std::string(kTestKeyOptions) + " -keyout '" +
                         other + ".key' -out '" + other + ".crt' -days 1 -subj /CN=other-ca > '" +
                         other + ".log' 2>&1").c_str()), 0);
  QProcess q;
  startMonitor(q, "tls2", "/dev/null",
               {"--count", "5", "--mqtt-ca", QString::fromStdString(other + ".crt")},
               "mqtts://127.0.0.1:" + std::to_string(tlsPort) + "/plant");
  ASSERT_TRUE(q.waitForFinished(60000));
  const std::string refused = q.readAllStandardError().toStdString();
  EXPECT_NE(refused.find(": 0 sent"), std::string::npos) << refused;
  for (const ReceivedMessage& m : subscriber.messages())
    EXPECT_EQ(m.topic.rfind("plant/tls2/", 0), std::string::npos) << m.topic;
}

TEST_F(MqttPublish, QueueHoldsItsBoundWhileTheBrokerIsDownAndCountsTheLoss) {
  constexpr size_t kBound = 50;
  constexpr int kSamples = 180;
  broker.stop();
  MqttLibraryInit();
  PublisherConfig config;
  std::string error;
  ASSERT_TRUE(publish::ParseBrokerUrl(broker.url("plant"), &config.url, &error));
  config.sensorId = "q1";
  config.queueBound = kBound;
  MqttPublisher publisher;
  ASSERT_TRUE(publisher.start(config, publish::SensorIdentity{}, &error)) << error;
  rawcsv::RawSample raw;
  raw.setPoint = 512;
  raw.tolerance = 100;
  for (int i = 0; i < kSamples; ++i) {
    raw.measured = static_cast<uint16_t>(500 + i % 20);
    publisher.publishSample(raw, 1, "", i * 0.04);
  }
  PublisherCounts c = publisher.counts();
  EXPECT_FALSE(c.connected);
  EXPECT_EQ(c.queued, static_cast<long long>(kBound));
  EXPECT_EQ(c.lost, kSamples - static_cast<long long>(kBound));

  // The freshest values reach the broker once it is back: the last kBound, in order.
  ASSERT_TRUE(broker.start(dir.file("")));
  ASSERT_TRUE(subscriber.waitFor([&](const std::vector<ReceivedMessage>& all) {
    return countOn(all, "plant/q1/values") >= static_cast<long long>(kBound);
  }, 30.0)) << "sent " << publisher.counts().sent << ", connected " << publisher.counts().connected
            << ", received " << subscriber.messages().size();
  const std::vector<std::string> values = subscriber.payloads("plant/q1/values");
  ASSERT_EQ(values.size(), kBound);
  for (size_t i = 0; i < kBound; ++i)
    EXPECT_EQ(seqOf(values[i]), kSamples - static_cast<long long>(kBound) + 1 + i);
  c = publisher.counts();
  EXPECT_EQ(c.queued, 0);
  EXPECT_EQ(c.lost, kSamples - static_cast<long long>(kBound));
  publisher.stop();
  MqttLibraryCleanup();
}

// The lines a publisher tells its owner's log, gathered from its network thread.
class ToldLines {
 public:
  std::function<void(int, const std::string&)> sink() {
    return [this](int priority, const std::string& text) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_lines.push_back({priority, text});
    };
  }
  // The lines that hold `part`, each as "<priority>text".
  std::vector<std::string> with(const std::string& part) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& l : m_lines)
      if (l.second.find(part) != std::string::npos)
        out.push_back("<" + std::to_string(l.first) + ">" + l.second);
    return out;
  }
  std::string all() {
    std::string text;
    for (const std::string& l : with("")) text += l + "\n";
    return text;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::pair<int, std::string>> m_lines;
};

long long liveOn(const std::vector<ReceivedMessage>& all, const std::string& topic,
                 const std::string& payload) {
  return std::count_if(all.begin(), all.end(), [&](const ReceivedMessage& m) {
    return m.topic == topic && m.payload == payload && !m.retained;
  });
}

TEST_F(MqttPublish, SensorStateIsRetainedSentAgainAtEveryConnectionAndLostAtTheStop) {
  MqttLibraryInit();
  ToldLines told;
  std::atomic<int> stateChanges{0};
  PublisherConfig config;
  std::string error;
  ASSERT_TRUE(publish::ParseBrokerUrl(broker.url("plant"), &config.url, &error));
  config.sensorId = "t1";
  config.log = told.sink();
  config.stateChanged = [&] { ++stateChanges; };
  MqttPublisher publisher;
  ASSERT_TRUE(publisher.start(config, publish::SensorIdentity{}, &error)) << error;
  publisher.setSensorConnected(true);
  ASSERT_TRUE(subscriber.waitFor([](const std::vector<ReceivedMessage>& all) {
    return last(all, "plant/t1/sensor") == "connected" && last(all, "plant/t1/status") == "online";
  })) << told.all();
  EXPECT_EQ(publisher.brokerState(), "connected");
  EXPECT_GE(stateChanges.load(), 1);
  const std::string address = "127.0.0.1:" + std::to_string(broker.port());
  EXPECT_EQ(told.with("connected to the broker " + address).size(), 1u) << told.all();

  // The sensor comes and goes: each change reaches the broker.
  publisher.setSensorConnected(false);
  ASSERT_TRUE(subscriber.waitFor([](const std::vector<ReceivedMessage>& all) {
    return last(all, "plant/t1/sensor") == "lost";
  }));
  publisher.setSensorConnected(true);
  ASSERT_TRUE(subscriber.waitFor([](const std::vector<ReceivedMessage>& all) {
    return last(all, "plant/t1/sensor") == "connected";
  }));

  // The broker goes: told once, however often the publisher tries again meanwhile.
  broker.stop();
  ASSERT_TRUE(WaitUntil([&] { return publisher.counts().failures >= 4; })) << told.all();
  EXPECT_EQ(publisher.brokerState().rfind("down: ", 0), 0u) << publisher.brokerState();
  const std::vector<std::string> down = told.with(": down: ");
  ASSERT_EQ(down.size(), 1u) << told.all();
  EXPECT_EQ(down[0].rfind("<4>broker " + address + ": down: connection lost", 0), 0u) << down[0];
  EXPECT_NE(down[0].find("(sent 0, lost 0, reconnects 0)"), std::string::npos) << down[0];

  // Back: the sensor's state goes out again by itself, as a live message and not only as the
  // broker's retained copy (which a restarted broker may not have kept).
  const long long before =
      liveOn(subscriber.messages(), "plant/t1/sensor", "connected");
  ASSERT_TRUE(broker.start(dir.file("")));
  ASSERT_TRUE(subscriber.waitFor([&](const std::vector<ReceivedMessage>& all) {
    return liveOn(all, "plant/t1/sensor", "connected") > before;
  }, 30.0)) << told.all();
  ASSERT_TRUE(WaitUntil([&] { return told.with("connected to the broker").size() == 2; }))
      << told.all();
  EXPECT_NE(told.with("connected to the broker")[1].find("reconnects 1)"), std::string::npos)
      << told.all();

  // A clean stop: "lost" before "offline", and "lost" is what a later subscriber learns.
  publisher.stop();
  ASSERT_TRUE(subscriber.waitFor([](const std::vector<ReceivedMessage>& all) {
    return last(all, "plant/t1/status") == "offline";
  }));
  const std::vector<ReceivedMessage> all = subscriber.messages();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2].topic, "plant/t1/sensor");
  EXPECT_EQ(all[all.size() - 2].payload, "lost");
  EXPECT_EQ(publisher.brokerState(), "stopped");
  TestSubscriber late;
  ASSERT_TRUE(late.start(broker.port(), "plant/t1/sensor"));
  EXPECT_TRUE(late.waitFor([](const std::vector<ReceivedMessage>& got) {
    return !got.empty() && got.back().payload == "lost" && got.back().retained;
  }));
  MqttLibraryCleanup();
}

// A broker that wants a login, and a publisher with the wrong password: the refusal is told
// with the broker's reason, once, and the password never.
TEST(MqttPublishLogin, ARefusedLoginIsToldOnceWithTheBrokersReasonAndNoPassword) {
  TempDir dir;
  TestBroker broker;
  broker.requireLogin("line3", "right-horse-battery");
  ASSERT_TRUE(broker.start(dir.file(""))) << ReadAll(dir.file("broker.log"));
  MqttLibraryInit();
  ToldLines told;
  PublisherConfig config;
  std::string error;
  ASSERT_TRUE(publish::ParseBrokerUrl(broker.url("plant"), &config.url, &error));
  config.sensorId = "pw1";
  config.user = "line3";
  config.password = "wrong-staple-7";
  config.log = told.sink();
  MqttPublisher refused;
  ASSERT_TRUE(refused.start(config, publish::SensorIdentity{}, &error)) << error;
  ASSERT_TRUE(WaitUntil([&] { return refused.counts().failures >= 3; })) << told.all();
  EXPECT_EQ(refused.brokerState(), "refused: not authorised");
  const std::vector<std::string> lines = told.with("refused");
  ASSERT_EQ(lines.size(), 1u) << told.all();
  EXPECT_EQ(lines[0].rfind("<3>broker 127.0.0.1:" + std::to_string(broker.port()) +
                           ": refused: not authorised; trying again", 0), 0u) << lines[0];
  EXPECT_TRUE(told.with("connected to the broker").empty()) << told.all();
  refused.stop();
  EXPECT_EQ(told.all().find("wrong-staple-7"), std::string::npos) << told.all();

  // The right password gets in: the refusal above was the password's doing.
  config.password = "right-horse-battery";
  MqttPublisher admitted;
  ASSERT_TRUE(admitted.start(config, publish::SensorIdentity{}, &error)) << error;
  EXPECT_TRUE(WaitUntil([&] { return admitted.brokerState() == "connected"; }))
      << admitted.brokerState();
  admitted.stop();
  EXPECT_EQ(told.all().find("right-horse-battery"), std::string::npos) << told.all();
  MqttLibraryCleanup();
}

// A broker address where something listens but never answers (the connection is taken, no
// acknowledgement comes): nothing is published, so the monitor must not end with success.
TEST(MqttPublishNowhere, AMonitorWhoseValuesReachedNoBrokerFails) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);  // never accepted: the kernel completes the handshake
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const QString url = QStringLiteral("mqtt://127.0.0.1:%1/plant").arg(ntohs(address.sin_port));

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  p.setProcessEnvironment(env);
  p.setProgram(QStringLiteral(ORVEX_BINARY_DIR "/orvex-zevor"));
  p.setArguments({"monitor", "--simulate", "--count", "5", "--csv", "/dev/null", "--mqtt", url});
  p.start();
  ASSERT_TRUE(p.waitForFinished(60000));
  ::close(listener);
  const std::string err = p.readAllStandardError().toStdString();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(p.exitCode(), 0) << err;
  EXPECT_NE(err.find("no value reached the broker"), std::string::npos) << err;
}

}  // namespace
