// What a plant's systems read from the tool: every JSON it writes checked against the schemas
// in docs/schema/ (info --json from the built program, the MQTT payloads as a real mosquitto
// hands them on), and Home Assistant's discovery configurations on that broker.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "publish/mqtt_publisher.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/temp_dir.h"

namespace {

QJsonObject json(const std::string& payload) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
}

// Runs the schema check of tests/support/check_json.py on `documents`; its report, empty when
// every document holds to docs/schema/`schema`.
std::string schemaViolations(const TempDir& dir, const std::string& schema,
                             const std::vector<std::string>& documents) {
  QStringList args{QStringLiteral(ORVEX_SOURCE_DIR "/tests/support/check_json.py"),
                   QString::fromStdString(ORVEX_SOURCE_DIR "/docs/schema/" + schema)};
  for (size_t i = 0; i < documents.size(); ++i) {
    const std::string file = dir.file(schema + "." + std::to_string(i) + ".json");
    WriteAll(file, documents[i]);
    args << QString::fromStdString(file);
  }
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), args);
  if (!p.waitForFinished(60000)) return "the schema check did not finish";
  const std::string out = (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return out.empty() ? "the schema check failed without a word" : out;
  return "";
}

std::vector<ReceivedMessage> on(const std::vector<ReceivedMessage>& all, const std::string& topic) {
  std::vector<ReceivedMessage> out;
  for (const ReceivedMessage& m : all)
    if (m.topic == topic) out.push_back(m);
  return out;
}

// A publisher in this process, fed with replies the test chooses: in and out of tolerance,
// thinned to 5 a second, so every kind of payload goes out.
class Published : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker.start(dir.file(""))) << ReadAll(dir.file("broker.log"));
    ASSERT_TRUE(subscriber.start(broker.port(), "#"));
    MqttLibraryInit();
  }
  void TearDown() override {
    publisher.stop();
    MqttLibraryCleanup();
  }

  // Publishes `count` replies 40 ms apart (steady clock from 0), the measured value leaving the band at reply 10
  // and coming back at reply 20, then stops at once: every value published before the stop
  // has reached the subscriber by the time the "offline" does.
  void publish(const std::string& id, bool discovery, double rateHz, int count = 30) {
    PublisherConfig config;
    std::string error;
    ASSERT_TRUE(publish::ParseBrokerUrl(broker.url("plant"), &config.url, &error));
    config.sensorId = id;
    config.rateHz = rateHz;
    config.haDiscovery = discovery;
    const publish::SensorIdentity identity{"ORVEX virtual sensor V2.20", 220, 1, 350, 100};
    ASSERT_TRUE(publisher.start(config, identity, &error)) << error;
    ASSERT_TRUE(WaitUntil([&] { return publisher.counts().connected; }));
    rawcsv::RawSample raw;
    raw.setPoint = 512;
    raw.tolerance = 10;
    raw.edges = 2;
    for (int i = 0; i < count; ++i) {
      raw.measured = static_cast<uint16_t>(i >= 10 && i < 20 ? 530 + i : 505 + i % 5);
      raw.micrometres = raw.measured * 25 - 12800;
      raw.leftEdge = static_cast<uint16_t>(raw.measured - 100);
      raw.rightEdge = static_cast<uint16_t>(raw.measured + 100);
      publisher.publishSample(raw, 1797000000000000LL + i * 40000LL, "2026-12-17T06:00:00.000Z",
                              i * 0.04);
    }
    publisher.stop();
    ASSERT_TRUE(subscriber.waitFor([&](const std::vector<ReceivedMessage>& all) {
      const auto status = on(all, "plant/" + id + "/status");
      return !status.empty() && status.back().payload == "offline";
    }));
  }

  TempDir dir;
  TestBroker broker;
  TestSubscriber subscriber;
  MqttPublisher publisher;
};

TEST_F(Published, EveryPayloadHoldsToItsSchema) {
  publish("s1", true, 5.0);
  const std::vector<ReceivedMessage> all = subscriber.messages();
  std::map<std::string, std::vector<std::string>> bySchema;
  for (const ReceivedMessage& m : all) {
    if (m.topic == "plant/s1/info") bySchema["mqtt-info.schema.json"].push_back(m.payload);
    if (m.topic == "plant/s1/values") bySchema["mqtt-values.schema.json"].push_back(m.payload);
    if (m.topic == "plant/s1/alarm") bySchema["mqtt-alarm.schema.json"].push_back(m.payload);
    if (m.topic.rfind("homeassistant/", 0) == 0)
      bySchema["ha-discovery.schema.json"].push_back(m.payload);
  }
  for (const char* schema : {"mqtt-info.schema.json", "mqtt-values.schema.json",
                             "mqtt-alarm.schema.json", "ha-discovery.schema.json"}) {
    SCOPED_TRACE(schema);
    ASSERT_FALSE(bySchema[schema].empty()) << "nothing published for it";
    EXPECT_EQ(schemaViolations(dir, schema, bySchema[schema]), "");
  }
  // Every reply published, when the user asks for it: the payload without a period.
  publish("s2", false, 0.0, 5);
  std::vector<std::string> everyReply;
  for (const ReceivedMessage& m : on(subscriber.messages(), "plant/s2/values"))
    everyReply.push_back(m.payload);
  ASSERT_EQ(everyReply.size(), 5u);
  EXPECT_FALSE(json(everyReply[0]).contains("period"));
  EXPECT_EQ(schemaViolations(dir, "mqtt-values.schema.json", everyReply), "");
}

TEST_F(Published, UnitsThinnedValuesAndARetainedAlarm) {
  // 4.9 a second, so no reply falls on a period's edge: replies 0, 6, 11, 16, 21 and 26 go out.
  publish("u1", false, 4.9, 27);
  const std::vector<ReceivedMessage> all = subscriber.messages();
  const QJsonObject units = json(on(all, "plant/u1/info").at(0).payload)["units"].toObject();
  EXPECT_EQ(units["measured"].toString(), QStringLiteral("pixel"));
  EXPECT_EQ(units["micrometres"].toString(), QString::fromUtf8("\xC2\xB5m"));

  // One message per period, each summing up its replies; together they account for every
  // reply.
  const auto values = on(all, "plant/u1/values");
  ASSERT_EQ(values.size(), 6u);
  long long replies = 0;
  int maxSeen = 0;
  for (const ReceivedMessage& m : values) {
    const QJsonObject p = json(m.payload)["period"].toObject();
    replies += p["replies"].toInteger();
    EXPECT_LE(p["measured_min"].toInt(), p["measured_mean"].toDouble());
    EXPECT_GE(p["measured_max"].toInt(), p["measured_mean"].toDouble());
    maxSeen = std::max(maxSeen, p["measured_max"].toInt());
  }
  EXPECT_EQ(replies, 27);
  EXPECT_EQ(maxSeen, 530 + 19) << "the highest value was between two messages";
  // The first message stands for its own reply alone.
  EXPECT_EQ(json(values[0].payload)["period"].toObject()["replies"].toInt(), 1);

  // Out at reply 10, back at reply 20; a subscriber that comes later learns "in" from the
  // broker's retained copy.
  const auto alarms = on(all, "plant/u1/alarm");
  ASSERT_EQ(alarms.size(), 2u);
  EXPECT_EQ(json(alarms[0].payload)["state"].toString(), QStringLiteral("out"));
  EXPECT_EQ(json(alarms[1].payload)["state"].toString(), QStringLiteral("in"));
  TestSubscriber late;
  ASSERT_TRUE(late.start(broker.port(), "plant/u1/alarm"));
  ASSERT_TRUE(late.waitFor([](const std::vector<ReceivedMessage>& got) { return !got.empty(); }));
  EXPECT_TRUE(late.messages().at(0).retained);
  EXPECT_EQ(json(late.messages().at(0).payload)["state"].toString(), QStringLiteral("in"));

  // Discovery is off unless asked for.
  for (const ReceivedMessage& m : all)
    EXPECT_NE(m.topic.rfind("homeassistant/", 0), 0u) << m.topic;
}

TEST_F(Published, DiscoveryConfigurationsAreRetainedAndPointAtTheValues) {
  publish("line3.left", true, 5.0);
  // A subscriber that comes after the publisher has gone still finds every configuration.
  TestSubscriber late;
  ASSERT_TRUE(late.start(broker.port(), "homeassistant/#"));
  const std::set<std::string> expected = {
      "homeassistant/sensor/line3_left_measured/config",
      "homeassistant/sensor/line3_left_micrometres/config",
      "homeassistant/sensor/line3_left_left_edge/config",
      "homeassistant/sensor/line3_left_right_edge/config",
      "homeassistant/sensor/line3_left_edges/config",
      "homeassistant/sensor/line3_left_alarm/config"};
  ASSERT_TRUE(late.waitFor([&](const std::vector<ReceivedMessage>& got) {
    return got.size() >= expected.size();
  }));
  std::set<std::string> topics;
  const std::vector<ReceivedMessage> all = subscriber.messages();
  const QJsonObject aValue = json(on(all, "plant/line3.left/values").at(0).payload);
  const QJsonObject anAlarm = json(on(all, "plant/line3.left/alarm").at(0).payload);
  for (const ReceivedMessage& m : late.messages()) {
    SCOPED_TRACE(m.topic);
    topics.insert(m.topic);
    EXPECT_TRUE(m.retained);
    const QJsonObject c = json(m.payload);
    const std::string object = m.topic.substr(21, m.topic.size() - 21 - 7);
    EXPECT_EQ(c["unique_id"].toString().toStdString(), object);
    EXPECT_EQ(c["availability_topic"].toString(), QStringLiteral("plant/line3.left/status"));
    EXPECT_EQ(c["device"].toObject()["identifiers"].toArray(), QJsonArray{"line3.left"});
    // The template names a field the state topic's payload really carries.
    const QString state = c["state_topic"].toString();
    QString field = c["value_template"].toString();
    field = field.mid(field.indexOf('.') + 1).chopped(3);
    const QJsonObject& payload = state.endsWith("/alarm") ? anAlarm : aValue;
    EXPECT_TRUE(state.startsWith("plant/line3.left/")) << state.toStdString();
    EXPECT_TRUE(payload.contains(field)) << field.toStdString();
  }
  EXPECT_EQ(topics, expected);
  const QJsonObject um =
      json(on(late.messages(), "homeassistant/sensor/line3_left_micrometres/config").at(0).payload);
  EXPECT_EQ(um["unit_of_measurement"].toString(), QString::fromUtf8("\xC2\xB5m"));
}

// The built program: `info --json` holds to its schema, and `monitor --ha-discovery` announces
// the sensor under the id it publishes with.
TEST(ProgramJson, InfoJsonAndMonitorDiscovery) {
  TempDir dir;
  QProcess info;
  info.start(QStringLiteral(ORVEX_BINARY_DIR "/orvex-zevor"),
             {"info", "--json", "--simulate=ccd2-res350"});
  ASSERT_TRUE(info.waitForFinished(60000));
  ASSERT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
  const std::string out = info.readAllStandardOutput().toStdString();
  EXPECT_EQ(schemaViolations(dir, "info.schema.json", {out}), "");
  EXPECT_EQ(json(out)["ccd_resolution"].toInt(), 350);

  TestBroker broker;
  ASSERT_TRUE(broker.start(dir.file(""))) << ReadAll(dir.file("broker.log"));
  TestSubscriber subscriber;
  ASSERT_TRUE(subscriber.start(broker.port(), "homeassistant/#"));
  QProcess monitor;
  monitor.start(QStringLiteral(ORVEX_BINARY_DIR "/orvex-zevor"),
                {"monitor", "--simulate", "--count", "3", "--csv", "/dev/null", "--mqtt",
                 QString::fromStdString(broker.url("plant")), "--mqtt-id", "m1",
                 "--ha-discovery"});
  ASSERT_TRUE(monitor.waitForFinished(60000));
  ASSERT_EQ(monitor.exitCode(), 0) << monitor.readAllStandardError().toStdString();
  ASSERT_TRUE(subscriber.waitFor([](const std::vector<ReceivedMessage>& all) {
    return all.size() >= 6;
  }));
  const auto measured = on(subscriber.messages(), "homeassistant/sensor/m1_measured/config");
  ASSERT_EQ(measured.size(), 1u);
  EXPECT_EQ(json(measured[0].payload)["state_topic"].toString(), QStringLiteral("plant/m1/values"));
}

}  // namespace
