// The service's control chart against the virtual sensor on a pseudo-terminal: with a
// baseline fixed in its store whose limits the live values lie far outside, the first minute
// of live rows that closes breaks rule 1, which lands as an alarm event in the store and
// sets discrete input 4 for the PLC, and goes to MQTT's alarm topic unretained, in its schema.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>

#include "history/baseline_table.h"
#include "history/sql_reader.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/service_fixture.h"
#include "tests/support/spc_rows.h"

namespace {

constexpr const char* kSensor = "line3";

class ServiceSpc : public Service {
 protected:
  std::string store = dir.file("history.sqlite");

  std::vector<history::Event> alarms() {
    std::string error;
    auto reader = history::SqlReader::open(store, kSensor, &error);
    std::vector<history::Event> all, out;
    if (reader && reader->events(0, int64_t{1} << 40, &all, &error))
      for (const history::Event& e : all)
        if (e.kind == "alarm") out.push_back(e);
    return out;
  }
};

TEST_F(ServiceSpc, AMinuteOutsideTheStoredBaselineIsAnAlarmAndDiscreteInput4) {
  // Two hours ago, ten minutes around 2 px: the virtual sensor measures nowhere near that.
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  const int64_t from = (now - 7200) / 60 * 60;
  std::string error;
  ASSERT_TRUE(spctest::WriteMinutes(store, kSensor, from, 10, 2.0, &error)) << error;
  history::StoredBaseline baseline;
  baseline.found = true;
  baseline.from = from;
  baseline.to = from + 600;
  baseline.setAt = now;
  ASSERT_TRUE(history::WriteBaseline(store, kSensor, baseline, &error)) << error;

  TestBroker broker;
  TestSubscriber subscriber;
  ASSERT_TRUE(broker.start(dir.file("")));
  ASSERT_TRUE(subscriber.start(broker.port(), "plant/#"));
  start({"--history", QString::fromStdString(store), "--mqtt", QString::fromStdString(broker.url("plant")),
         "--mqtt-id", kSensor});
  ASSERT_TRUE(waitForLog("judged by the baseline")) << log;
  ASSERT_TRUE(polling()) << log;
  // Nothing judged before a minute closes: the input is clear.
  EXPECT_EQ(modbus({"di", "4", "1"}), "values 0") << log;
  // A minute closes at the latest when the next one begins (plus the store's commit).
  ASSERT_TRUE(waitFor([&] { return !alarms().empty(); }, 150)) << log;
  const history::Event first = alarms().front();
  EXPECT_EQ(first.text.rfind("rule 1 above", 0), 0u) << first.text;
  EXPECT_NE(log.find("control chart: rule 1"), std::string::npos) << log;
  EXPECT_EQ(modbus({"di", "4", "1"}), "values 1") << log;

  const auto chartAlarm = [](const ReceivedMessage& m) {
    return m.topic == "plant/line3/alarm" && m.payload.find("control-chart") != std::string::npos;
  };
  ASSERT_TRUE(subscriber.waitFor([&](const std::vector<ReceivedMessage>& all) {
    for (const ReceivedMessage& m : all)
      if (chartAlarm(m)) return true;
    return false;
  })) << log;
  for (const ReceivedMessage& m : subscriber.messages()) {
    if (!chartAlarm(m)) continue;
    EXPECT_FALSE(m.retained);
    EXPECT_NE(m.payload.find("\"rule\":1,"), std::string::npos) << m.payload;
    const std::string file = dir.file("alarm.json");
    std::ofstream(file) << m.payload;
    QProcess check;
    check.start("/usr/bin/python3", {ORVEX_SOURCE_DIR "/tests/support/check_json.py",
                                     ORVEX_SOURCE_DIR "/docs/schema/mqtt-alarm.schema.json",
                                     QString::fromStdString(file)});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    break;
  }
}

}  // namespace
