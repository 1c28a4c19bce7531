// The service as a process against the virtual sensor on a pseudo-terminal, with real clients:
// Debian's pymodbus (through tests/support/modbus_client.py) for Modbus TCP. The sensor's device
// is a link, as udev makes one, so a test can take the port away and bring it back.
#pragma once
#include <gtest/gtest.h>

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/virtual_sensor.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/temp_dir.h"


constexpr int kWriteRamPage = 1, kWriteEepromPage = 3, kReadRamPage = 2, kTeach = 6;

inline std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

inline int countOrders(const std::vector<sim::ReceivedFrame>& frames, int order) {
  int n = 0;
  for (const auto& f : frames) n += f.order == order;
  return n;
}

class Service : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startSensor());
    modbusPort = FreeTcpPort();
  }
  void TearDown() override {
    if (service.state() != QProcess::NotRunning) {
      service.terminate();
      service.waitForFinished(10000);
    }
  }

  // A new virtual sensor behind the link `device`.
  bool startSensor() {
    sensor = std::make_unique<sim::VirtualSensor>();
    if (!sensor->start()) return false;
    std::filesystem::remove(device);
    std::filesystem::create_symlink(sensor->slavePath(), device);
    return true;
  }
  void removeSensor() {
    std::filesystem::remove(device);
    sensor->stop();
  }

  void start(QStringList more = {}, bool withPort = true,
             const QStringList& environment = {}) {
    QStringList args;
    if (withPort) args << "--port" << QString::fromStdString(device);
    args << "--trace" << QString::fromStdString(dir.file("line.log"));
    if (modbusPort) args << "--modbus" << QString::number(modbusPort);
    service.setProgram(QStringLiteral(ORVEX_BINARY_DIR "/serve/orvex-zevord"));
    service.setArguments(args + more);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("NOTIFY_SOCKET");
    // The default history file goes to the test's folder, never the user's own.
    env.remove("STATE_DIRECTORY");
    env.insert("XDG_STATE_HOME", QString::fromStdString(dir.file("state")));
    for (const QString& e : environment) env.insert(e.section('=', 0, 0), e.section('=', 1));
    service.setProcessEnvironment(env);
    service.start();
    ASSERT_TRUE(service.waitForStarted(10000));
  }

  // Waits until the service's log holds `text` (`times` times); its log so far is in `log`.
  bool waitForLog(const std::string& text, int times = 1, double seconds = 20.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      log += service.readAllStandardError().toStdString();
      int found = 0;
      for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
      if (found >= times) return true;
      if (std::chrono::steady_clock::now() > until || service.state() == QProcess::NotRunning)
        return false;
      service.waitForReadyRead(100);
    }
  }

  // Waits until `done()` holds, reading the service's log meanwhile; false when the service
  // ended or `seconds` passed first.
  template <typename Condition>
  bool waitFor(Condition done, double seconds = 30.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until || service.state() == QProcess::NotRunning)
        return false;
      service.waitForReadyRead(100);
      log += service.readAllStandardError().toStdString();
    }
    return true;
  }

  // The pymodbus client's answer ("values ...", "ok", "exception N", "error ...").
  std::string modbus(const QStringList& request, int port = 0) {
    QProcess client;
    client.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(ORVEX_SOURCE_DIR "/tests/support/modbus_client.py"),
                             QString::number(port ? port : modbusPort)} + request);
    if (!client.waitForFinished(30000)) return "error client hangs";
    return client.readAllStandardOutput().trimmed().toStdString() +
           client.readAllStandardError().trimmed().toStdString();
  }
  std::vector<int> registers(const QStringList& request, int port = 0) {
    const std::vector<std::string> w = words(modbus(request, port));
    std::vector<int> v;
    if (w.empty() || w[0] != "values") return v;
    for (size_t i = 1; i < w.size(); ++i) v.push_back(std::stoi(w[i]));
    return v;
  }
  // Replies counted by the service (input registers 12-13).
  long long sequence() {
    const std::vector<int> r = registers({"ir", "12", "2"});
    return r.size() == 2 ? r[0] * 65536LL + r[1] : -1;
  }
  bool polling(long long beyond = 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until)
      if (sequence() > beyond) return true;
    return false;
  }

  // The payload words of the newest raw-values reply in the traffic log.
  std::vector<int> lastRawReply() {
    std::ifstream in(dir.file("line.log"));
    std::vector<int> last;
    for (std::string line; std::getline(in, line);) {
      const std::vector<std::string> w = words(line);
      if (w.size() < 2 + 36 || w[1] != "RX" || w[2] != "RawValues") continue;
      last.clear();
      for (int k = 0; k < 16; ++k)
        last.push_back(std::stoi(w[3 + 4 + 2 * k], nullptr, 16) * 256 +
                       std::stoi(w[3 + 5 + 2 * k], nullptr, 16));
    }
    return last;
  }

  TempDir dir;
  std::string device = dir.file("ttyORVEX");
  std::unique_ptr<sim::VirtualSensor> sensor;
  int modbusPort = 0;
  QProcess service;
  std::string log;
};
