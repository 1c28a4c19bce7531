// The window, `info` and the service hold one start-up conversation: the same requests in the
// same order reach the sensor through a real pseudo-terminal, with the stored threshold curve
// read whenever the sensor's first page has its threshold-source word (word 17) on.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <string>
#include <vector>

#include "app/startup.h"
#include "cli/exit_status.h"
#include "link/exchange.h"
#include "platform/ui_test_hooks.h"
#include "sim/virtual_sensor.h"
#include "tests/support/tool_fixture.h"
#include "tests/support/tool_process.h"

namespace {

enum class FrontEnd { Window, Info, Service };

constexpr uint16_t kReadRamPage = 2, kLineCheck = 5, kFirmware = 7, kRawValues = 8,
                   kDataBlock = 9, kHardware = 10;

// A request as the conversation means it; the payload of the others is whatever the parameter
// block held, which differs between a window with its panels and a program without.
std::string describe(const sim::ReceivedFrame& f) {
  switch (f.order) {
    case kLineCheck: return "line check";
    case kHardware: return "hardware";
    case kReadRamPage: return "RAM page " + std::to_string(f.sub);
    case kDataBlock:
      return "block " + std::to_string(f.sub) + " of source " + std::to_string(f.payload[0]);
    case kFirmware: return "firmware";
    default: return "order " + std::to_string(f.order) + " sub " + std::to_string(f.sub);
  }
}

// The requests up to the first poll of the run loop (the service goes on polling).
std::vector<std::string> conversation(const std::vector<sim::ReceivedFrame>& frames) {
  std::vector<std::string> out;
  for (const sim::ReceivedFrame& f : frames) {
    if (f.order == kRawValues) break;
    out.push_back(describe(f));
  }
  return out;
}

std::vector<std::string> windowStartUp(sim::VirtualSensor& sensor) {
  SetLinkPauseScale(0.1);  // the gaps are the tool's to keep, not what is checked here
  StartOptions options;
  options.ports = {sensor.slavePath()};
  options.layoutFile = LayoutPath();
  const int started = StartTool(options);
  EXPECT_EQ(started, 0);
  // The window is up once the conversation is over, its last reply taken.
  const std::vector<std::string> seen = conversation(sensor.receivedFrames());
  if (started == 0) EndTool();
  SetLinkPauseScale(1.0);
  ResetUserInterface();
  return seen;
}

std::vector<std::string> infoStartUp(sim::VirtualSensor& sensor) {
  const ToolOutcome o =
      RunToolProcess({"info", "--port", QString::fromStdString(sensor.slavePath())});
  EXPECT_EQ(o.status, kExitOk) << o.err;
  return conversation(sensor.receivedFrames());
}

std::vector<std::string> serviceStartUp(sim::VirtualSensor& sensor) {
  QProcess service;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("NOTIFY_SOCKET");
  service.setProcessEnvironment(env);
  service.setProgram(QStringLiteral(ORVEX_BINARY_DIR "/serve/orvex-zevord"));
  service.setArguments({"--port", QString::fromStdString(sensor.slavePath())});
  service.start();
  EXPECT_TRUE(service.waitForStarted(10000));
  // Connected once the conversation is over; its requests have all been answered by then.
  std::string log;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (log.find("<6>connected to ") == std::string::npos &&
         service.state() == QProcess::Running && std::chrono::steady_clock::now() < until) {
    service.waitForReadyRead(100);
    log += service.readAllStandardError().toStdString();
  }
  EXPECT_NE(log.find("<6>connected to "), std::string::npos) << log;
  const std::vector<std::string> seen = conversation(sensor.receivedFrames());
  service.terminate();
  service.waitForFinished(10000);
  return seen;
}

class StartUpConversation
    : public ::testing::TestWithParam<std::tuple<FrontEnd, bool /* stored threshold */>> {};

TEST_P(StartUpConversation, SendsTheWindowsRequestsInItsOrder) {
  const auto [frontEnd, storedThreshold] = GetParam();
  sim::Options options;
  options.paced = false;
  sim::VirtualSensor sensor(options);
  ASSERT_TRUE(sensor.start());
  uint16_t page0[15] = {480, 300, 1, 2, 10, 1000, 512, 40, 64, 1, 0, 0, 1, 2, 0};
  const uint16_t page1[15] = {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 2048, 0, 30100, 0};
  page0[14] = storedThreshold ? 1 : 0;  // word 17: the threshold source
  sensor.setRamPage(0, page0);
  sensor.setRamPage(1, page1);

  std::vector<std::string> expected = {"line check", "hardware", "RAM page 0", "RAM page 1"};
  if (storedThreshold)
    for (const char* block : {"block 0 of source 1", "block 64 of source 1",
                              "block 128 of source 1", "block 192 of source 1"})
      expected.push_back(block);
  expected.push_back("firmware");

  std::vector<std::string> seen;
  switch (frontEnd) {
    case FrontEnd::Window: seen = windowStartUp(sensor); break;
    case FrontEnd::Info: seen = infoStartUp(sensor); break;
    case FrontEnd::Service: seen = serviceStartUp(sensor); break;
  }
  EXPECT_EQ(seen, expected);
  sensor.stop();
}

std::string caseName(
    const ::testing::TestParamInfo<StartUpConversation::ParamType>& info) {
  static const char* const names[] = {"Window", "Info", "Service"};
  return std::string(names[static_cast<int>(std::get<0>(info.param))]) +
         (std::get<1>(info.param) ? "_StoredThresholdOn" : "_StoredThresholdOff");
}

INSTANTIATE_TEST_SUITE_P(
    FrontEnds, StartUpConversation,
    ::testing::Combine(::testing::Values(FrontEnd::Window, FrontEnd::Info, FrontEnd::Service),
                       ::testing::Bool()),
    caseName);

}  // namespace
