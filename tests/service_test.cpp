// orvex-zevord as a process against the virtual sensor on a pseudo-terminal, with real clients:
// Debian's pymodbus (and mbpoll) for Modbus TCP, a mosquitto broker for MQTT. The sensor's
// device is a link, as udev makes one, so a test can take the port away and bring it back.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/service_fixture.h"

namespace {

// A datagram socket at `path` where the service's notifications arrive, as systemd's do; -1
// when it cannot be bound.
int notifySocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  return fd;
}

TEST_F(Service, InputRegistersMatchTheLastReplyOnTheWire) {
  sensor->setObjectFrozen(true);  // every reply the same, so the wire's newest is the served one
  start();
  ASSERT_TRUE(waitForLog("<6>connected to " + device)) << log;
  ASSERT_TRUE(polling(3)) << log;
  const std::vector<int> r = registers({"ir", "0", "15"});
  const std::vector<int> w = lastRawReply();
  ASSERT_EQ(r.size(), 15u);
  ASSERT_EQ(w.size(), 16u);
  // The reply: 0 left edge, 1 right edge, 2 measured, 3-4 micrometres (low first), 5 set point,
  // 6 tolerance, 7 edges, 10 laser power, 11 analog max, 12 analog min.
  EXPECT_EQ(r[0], w[2]);
  EXPECT_EQ(r[1], w[0]);
  EXPECT_EQ(r[2], w[1]);
  EXPECT_EQ(r[3], w[7]);
  EXPECT_EQ(r[4], w[4]);
  EXPECT_EQ(r[5], w[3]);
  EXPECT_EQ(r[6], w[5]);
  EXPECT_EQ(r[7], w[6]);
  EXPECT_EQ(r[8], std::abs(w[2] - w[5]) <= w[6] ? 1 : 0);
  EXPECT_EQ(r[9], w[10]);
  EXPECT_EQ(r[10], w[11]);
  EXPECT_EQ(r[11], w[12]);
  EXPECT_LT(r[14], 1000);  // the newest value is fresh while polling
  EXPECT_EQ(registers({"di", "0", "3"}), (std::vector<int>{1, r[8], 1}));

  // mbpoll, the other client, reads the same set point and tolerance.
  QProcess mbpoll;
  mbpoll.start("mbpoll", {"-q", "-m", "tcp", "-a", "1", "-t", "3", "-0", "-1", "-r", "6", "-c",
                          "2", "-p", QString::number(modbusPort), "127.0.0.1"});
  ASSERT_TRUE(mbpoll.waitForFinished(20000));
  const std::string out = mbpoll.readAllStandardOutput().toStdString();
  EXPECT_NE(out.find("[6]: \t" + std::to_string(w[5])), std::string::npos) << out;
  EXPECT_NE(out.find("[7]: \t" + std::to_string(w[6])), std::string::npos) << out;
}

TEST_F(Service, SetPointWrittenOverModbusReachesTheSensorsRamAndIsReadBack) {
  start({"--modbus-writable"});
  ASSERT_TRUE(waitForLog("<6>connected to ")) << log;
  ASSERT_TRUE(polling()) << log;
  sensor->clearReceived();
  EXPECT_EQ(modbus({"wr", "6", "600"}), "ok") << log;
  uint16_t ram[15];
  sensor->ramPage(0, ram);
  EXPECT_EQ(ram[6], 600);
  // On the wire: the first page with the new set point, then both pages read back.
  const std::vector<sim::ReceivedFrame> frames = sensor->receivedFrames();
  bool written = false;
  for (const auto& f : frames)
    if (f.order == kWriteRamPage && f.sub == 0) written = f.payload[6] == 600;
  EXPECT_TRUE(written);
  EXPECT_EQ(countOrders(frames, kReadRamPage), 2);
  EXPECT_EQ(countOrders(frames, kWriteEepromPage), 0);
  EXPECT_EQ(registers({"hr", "6", "1"}), std::vector<int>{600});
  // The polling went on, and the live set point follows.
  const long long seq = sequence();
  ASSERT_TRUE(polling(seq + 5));
  EXPECT_EQ(registers({"ir", "6", "1"}), std::vector<int>{600});

  // Teach: the sensor takes its measured value as the set point, which is read back.
  sensor->clearReceived();
  EXPECT_EQ(modbus({"wc", "1", "1"}), "ok");
  EXPECT_EQ(countOrders(sensor->receivedFrames(), kTeach), 1);
  sensor->ramPage(0, ram);
  EXPECT_EQ(registers({"hr", "6", "1"}), std::vector<int>{ram[6]});
}

// Writes that must not reach the line: each row names what the service answers.
struct RefusedWrite {
  const char* name;
  bool writable;
  QStringList request;
  const char* answer;
};

class RefusedWrites : public Service, public ::testing::WithParamInterface<RefusedWrite> {};

TEST_P(RefusedWrites, AnswerTheExceptionAndNothingReachesTheLine) {
  const RefusedWrite& row = GetParam();
  start(row.writable ? QStringList{"--modbus-writable"} : QStringList{});
  ASSERT_TRUE(waitForLog("<6>connected to ")) << log;
  ASSERT_TRUE(polling()) << log;
  uint16_t before[2][15], after[2][15];
  for (int p = 0; p < 2; ++p) sensor->ramPage(p, before[p]);
  sensor->clearReceived();
  EXPECT_EQ(modbus(row.request), row.answer) << log;
  const long long seq = sequence();
  ASSERT_TRUE(polling(seq + 3)) << "the polling stopped";
  const std::vector<sim::ReceivedFrame> frames = sensor->receivedFrames();
  for (int order : {kWriteRamPage, kWriteEepromPage, kReadRamPage, kTeach})
    EXPECT_EQ(countOrders(frames, order), 0) << "order " << order;
  for (int p = 0; p < 2; ++p) sensor->ramPage(p, after[p]);
  EXPECT_EQ(0, std::memcmp(before, after, sizeof before));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedWrites,
    ::testing::Values(
        RefusedWrite{"SetPointWithoutWritable", false, {"wr", "6", "600"}, "exception 1"},
        RefusedWrite{"SecondPageWithoutWritable", false, {"wr", "100", "1", "2"}, "exception 1"},
        RefusedWrite{"RunCoilWithoutWritable", false, {"wc", "0", "0"}, "exception 1"},
        RefusedWrite{"TeachWithoutWritable", false, {"wc", "1", "1"}, "exception 1"},
        RefusedWrite{"LaserPowerAbove1000", true, {"wr", "0", "1001"}, "exception 3"},
        RefusedWrite{"VideoThresholdBelow10", true, {"wr", "1", "9"}, "exception 3"},
        RefusedWrite{"LeftEdgeZero", true, {"wr", "4", "0"}, "exception 3"},
        RefusedWrite{"ToleranceBeyondThePixels", true, {"wr", "7", "1025"}, "exception 3"},
        RefusedWrite{"OneBadWordSpoilsTheWholeWrite", true, {"wr", "0", "500", "9"},
                     "exception 3"},
        RefusedWrite{"SlopeAbove65534", true, {"wr", "111", "65535", "0"}, "exception 3"},
        RefusedWrite{"OffsetHighHalf", true, {"wr", "114", "1"}, "exception 3"},
        RefusedWrite{"AddressOnNoPage", true, {"wr", "15", "1"}, "exception 2"}),
    [](const ::testing::TestParamInfo<RefusedWrite>& info) { return info.param.name; });

// A sensor that does not confirm a write: silent, or dropping page writes (the read-back then
// shows the old value).
class UnconfirmedWrites : public Service, public ::testing::WithParamInterface<sim::Fault> {};

TEST_P(UnconfirmedWrites, AnswerException4) {
  start({"--modbus-writable"});
  ASSERT_TRUE(waitForLog("<6>connected to ")) << log;
  ASSERT_TRUE(polling()) << log;
  sensor->setFault(GetParam());
  EXPECT_EQ(modbus({"wr", "6", "600"}), "exception 4") << log;
  uint16_t ram[15];
  sensor->ramPage(0, ram);
  EXPECT_NE(ram[6], 600);
}

INSTANTIATE_TEST_SUITE_P(Faults, UnconfirmedWrites,
                         ::testing::Values(sim::Fault::Silent, sim::Fault::LostWrites),
                         [](const ::testing::TestParamInfo<sim::Fault>& info) {
                           return std::string(info.param == sim::Fault::Silent ? "Silent"
                                                                               : "LostWrites");
                         });

TEST_F(Service, RunCoilStopsAndRestartsThePolling) {
  start({"--modbus-writable"});
  ASSERT_TRUE(waitForLog("<6>connected to ")) << log;
  ASSERT_TRUE(polling()) << log;
  EXPECT_EQ(modbus({"wc", "0", "0"}), "ok");
  EXPECT_TRUE(waitForLog("polling stopped")) << log;
  EXPECT_EQ(registers({"di", "2", "1"}), std::vector<int>{0});
  sensor->clearReceived();
  const long long stoppedAt = sequence();
  EXPECT_EQ(modbus({"co", "0", "1"}), "values 0");
  EXPECT_EQ(sequence(), stoppedAt);
  EXPECT_EQ(countOrders(sensor->receivedFrames(), 8), 0);
  EXPECT_EQ(modbus({"wc", "0", "1"}), "ok");
  EXPECT_TRUE(polling(stoppedAt + 3));
}

TEST_F(Service, ReconnectsWhenThePortGoesAndComesBack) {
  start();
  ASSERT_TRUE(waitForLog("<6>connected to " + device)) << log;
  ASSERT_TRUE(polling()) << log;
  removeSensor();
  ASSERT_TRUE(waitForLog("stopped answering")) << log;
  EXPECT_EQ(registers({"di", "0", "1"}), std::vector<int>{0});
  const long long seq = sequence();
  ASSERT_TRUE(startSensor());
  ASSERT_TRUE(waitForLog("<6>connected to " + device, 2)) << log;
  EXPECT_TRUE(polling(seq + 3));
  EXPECT_EQ(registers({"di", "0", "1"}), std::vector<int>{1});
}

TEST_F(Service, OptionsOverrideTheFileAndSighupReadsItAgain) {
  const int second = FreeTcpPort();
  const std::string conf = dir.file("service.conf");
  WriteAll(conf, "port=/dev/nonexistent-orvex\nmodbus=127.0.0.1:" + std::to_string(modbusPort) +
                     "\n");
  const int first = modbusPort;
  modbusPort = 0;  // from the file
  start({"--config", QString::fromStdString(conf)});
  ASSERT_TRUE(waitForLog("<6>connected to " + device)) << log;  // the option's port, not the file's
  modbusPort = first;
  ASSERT_TRUE(polling()) << log;

  WriteAll(conf, "modbus=127.0.0.1:" + std::to_string(second) + "\n");
  ::kill(static_cast<pid_t>(service.processId()), SIGHUP);
  ASSERT_TRUE(waitForLog("reload: configuration read again")) << log;
  EXPECT_EQ(registers({"ir", "12", "2"}, second).size(), 2u) << log;
  EXPECT_EQ(modbus({"ir", "12", "2"}, first).rfind("error", 0), 0u);

  // A broken file leaves everything as it was.
  WriteAll(conf, "modbus=not-a-port\n");
  ::kill(static_cast<pid_t>(service.processId()), SIGHUP);
  ASSERT_TRUE(waitForLog("<3>reload:")) << log;
  EXPECT_EQ(registers({"ir", "12", "2"}, second).size(), 2u) << log;
  // So does a broker address the publisher could not use, beside a good Modbus change.
  WriteAll(conf, "modbus=127.0.0.1:" + std::to_string(first) + "\nmqtt=ftp://x\n");
  ::kill(static_cast<pid_t>(service.processId()), SIGHUP);
  ASSERT_TRUE(waitForLog("line 2: mqtt: the broker address must start")) << log;
  EXPECT_EQ(registers({"ir", "12", "2"}, second).size(), 2u) << log;
  // And a CA file that cannot be read: found at the reload, not at the first connection.
  WriteAll(conf, "modbus=127.0.0.1:" + std::to_string(first) +
                     "\nmqtt=mqtts://127.0.0.1/plant\nmqtt-ca=" + dir.file("none.pem") + "\n");
  ::kill(static_cast<pid_t>(service.processId()), SIGHUP);
  ASSERT_TRUE(waitForLog("<3>reload: mqtt-ca: cannot read the CA file")) << log;
  EXPECT_EQ(registers({"ir", "12", "2"}, second).size(), 2u) << log;
}

// Two masters on one line would answer each other's requests: a second service on a port that
// one already holds does not start, and says why.
TEST_F(Service, ASecondServiceOnTheSamePortIsRefused) {
  start();
  ASSERT_TRUE(waitForLog("<6>connected to " + device)) << log;
  QProcess second;
  second.start(QStringLiteral(ORVEX_BINARY_DIR "/serve/orvex-zevord"),
               {"--port", QString::fromStdString(device)});
  ASSERT_TRUE(second.waitForFinished(20000)) << "the second service runs on";
  EXPECT_EQ(second.exitCode(), 1);
  const std::string said = second.readAllStandardError().toStdString();
  EXPECT_NE(said.find("<3>" + device + " is held by another program"), std::string::npos) << said;
  EXPECT_TRUE(polling()) << "the first one stopped polling";
}

TEST_F(Service, TellsTheServiceManagerReadyStatusAndWatchdog) {
  const std::string path = dir.file("notify.sock");
  const int fd = notifySocket(path);
  ASSERT_GE(fd, 0);
  start({}, true,
        {"NOTIFY_SOCKET=" + QString::fromStdString(path), "WATCHDOG_USEC=200000"});
  std::string all;
  int watchdogs = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until &&
         !(all.find("READY=1") != std::string::npos &&
           all.find("STATUS=polling " + device) != std::string::npos && watchdogs >= 3)) {
    char message[512];
    const ssize_t n = recv(fd, message, sizeof message, 0);
    if (n <= 0) {
      service.waitForReadyRead(20);  // nothing yet: give the service a moment
      continue;
    }
    const std::string m(message, static_cast<size_t>(n));
    watchdogs += m == "WATCHDOG=1";
    all += m + "\n";
  }
  close(fd);
  EXPECT_NE(all.find("READY=1"), std::string::npos) << all;
  EXPECT_NE(all.find("STATUS=polling " + device), std::string::npos) << all;
  EXPECT_GE(watchdogs, 3) << all;
}

TEST_F(Service, ValuesReachTheBrokerAndSigtermEndsPromptlyWithOffline) {
  TestBroker broker;
  TestSubscriber subscriber;
  ASSERT_TRUE(broker.start(dir.file("")));
  ASSERT_TRUE(subscriber.start(broker.port(), "plant/#"));
  start({"--mqtt", QString::fromStdString(broker.url("plant")), "--mqtt-id", "gap1"});
  ASSERT_TRUE(waitForLog("<6>connected to ")) << log;
  ASSERT_TRUE(subscriber.waitFor([](const std::vector<ReceivedMessage>& all) {
    int values = 0;
    for (const auto& m : all) values += m.topic == "plant/gap1/values";
    return values >= 5;
  })) << log;
  EXPECT_EQ(subscriber.payloads("plant/gap1/status").at(0), "online");

  ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
  EXPECT_TRUE(service.waitForFinished(500)) << "still running 0.5 s after SIGTERM";
  if (service.state() != QProcess::NotRunning) {
    ASSERT_TRUE(service.waitForFinished(10000));
  }
  EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(service.exitCode(), 0);
  EXPECT_TRUE(subscriber.waitFor([](const std::vector<ReceivedMessage>& all) {
    return !all.empty() && all.back().topic == "plant/gap1/status" && all.back().payload == "offline";
  }));
}

// The broker's state is part of what the service manager shows, and the retained `sensor`
// topic follows the port: lost when it goes, connected when it is back.
TEST_F(Service, BrokerStateReachesTheStatusAndTheSensorTopicFollowsThePort) {
  TestBroker broker;
  TestSubscriber subscriber;
  ASSERT_TRUE(broker.start(dir.file("")));
  ASSERT_TRUE(subscriber.start(broker.port(), "plant/#"));
  const std::string path = dir.file("notify.sock");
  const int fd = notifySocket(path);
  ASSERT_GE(fd, 0);
  std::string statuses;
  // Waits until the service has told the manager a status that holds `part`.
  auto statusWith = [&](const std::string& part) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      char message[512];
      const ssize_t n = recv(fd, message, sizeof message, 0);
      if (n > 0) {
        statuses += std::string(message, static_cast<size_t>(n)) + "\n";
        if (statuses.find(part) != std::string::npos) return true;
      } else {
        service.waitForReadyRead(20);  // nothing yet: give the service a moment
      }
    }
    return false;
  };
  // The newest state of the sensor the broker has passed on, and how often it said `payload`.
  auto sensorSays = [](const std::string& payload, int times) {
    return [=](const std::vector<ReceivedMessage>& all) {
      std::string newest;
      int said = 0;
      for (const auto& m : all)
        if (m.topic == "plant/gap2/sensor") {
          newest = m.payload;
          said += m.payload == payload;
        }
      return newest == payload && said >= times;
    };
  };
  start({"--mqtt", QString::fromStdString(broker.url("plant")), "--mqtt-id", "gap2"}, true,
        {"NOTIFY_SOCKET=" + QString::fromStdString(path)});
  EXPECT_TRUE(statusWith("STATUS=polling " + device + "; mqtt connected")) << statuses;
  EXPECT_TRUE(subscriber.waitFor(sensorSays("connected", 1))) << log;
  removeSensor();
  EXPECT_TRUE(subscriber.waitFor(sensorSays("lost", 1))) << log;
  ASSERT_TRUE(startSensor());
  EXPECT_TRUE(subscriber.waitFor(sensorSays("connected", 2))) << log;

  broker.stop();
  EXPECT_TRUE(statusWith("; mqtt down: ")) << statuses;
  EXPECT_TRUE(waitForLog("<4>mqtt: broker 127.0.0.1:" + std::to_string(broker.port()) +
                         ": down: ")) << log;
  close(fd);
}

}  // namespace
