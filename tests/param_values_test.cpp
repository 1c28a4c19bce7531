// Values of a parameter file on their way to the sensor, through the window (Get from the
// file, Send to RAM) and through `send`, each checked on the wire: a value beyond a 16-bit
// word is refused with its line by both, and a value beyond the panels' ranges reaches the
// sensor as the same word from both.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/exit_status.h"
#include "core/para_file_format.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "state/controls.h"
#include "state/globals.h"
#include "tests/support/known_pages.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_fixture.h"
#include "tests/support/tool_process.h"

namespace {

// The words the sensor was told to write (order codes 1 and 3), page 0 first.
std::vector<sim::ReceivedFrame> pageWrites(const sim::VirtualSensor& s) {
  std::vector<sim::ReceivedFrame> out;
  for (const sim::ReceivedFrame& f : s.receivedFrames())
    if (f.order == 1 || f.order == 3) out.push_back(f);
  return out;
}

// The file text of kRam0/kRam1 with some lines (1..30) replaced.
std::string fileWith(const std::vector<std::pair<int, std::string>>& changed) {
  uint16_t values[30];
  std::copy(kRam0, kRam0 + 15, values);
  std::copy(kRam1, kRam1 + 15, values + 15);
  const std::string plain = parafile::FormatParaText(values);
  std::string text;
  for (int k = 0; k < 30; ++k) {
    std::string line = plain.substr(k * 11, 11);
    for (const auto& c : changed)
      if (c.first == k + 1) line = c.second + "\n";
    text += line;
  }
  return text;
}

class ParamValues : public KnownPagesFixture {
 protected:
  void SetUp() override {
    KnownPagesFixture::SetUp();
    ASSERT_EQ(startResult, 0);
    cliSensor = startCommandLineSensor(kEe0, kEe1);
    ASSERT_TRUE(cliSensor);
  }
  void TearDown() override {
    if (cliSensor) cliSensor->stop();
    EXPECT_EQ(PendingPopupAnswers(), 0);
    KnownPagesFixture::TearDown();
  }
  // Get from the file in the window, then Send to RAM; the status line after the Get.
  std::string windowGetAndSend(const std::string& path) {
    choose(PANEL_RBTFile);
    PushFileSelectAnswer(1, path);
    Click(pHandle, PANEL_BTNGet);
    const std::string afterGet = StatusLine();
    choose(PANEL_RBTRam);
    sensor->clearReceived();
    Click(pHandle, PANEL_BTNSend);
    return afterGet;
  }
  ToolOutcome send(const std::string& path, bool strict = false) {
    cliSensor->clearReceived();
    QStringList args{"send", QString::fromStdString(path), "--port",
                     QString::fromStdString(cliSensor->slavePath())};
    if (strict) args << "--strict";
    return RunToolProcess(args);
  }
  // `send` of the file at `path` puts the same two pages on the wire as the window did.
  ToolOutcome sendExpectingTheWindowsWords(const std::string& path,
                                           const std::vector<sim::ReceivedFrame>& window) {
    const ToolOutcome cli = send(path);
    EXPECT_EQ(cli.status, kExitOk) << cli.err;
    const std::vector<sim::ReceivedFrame> line = pageWrites(*cliSensor);
    EXPECT_EQ(line.size(), 2u);
    for (size_t page = 0; page < 2 && page < line.size() && page < window.size(); ++page)
      EXPECT_EQ(Words(line[page].payload), Words(window[page].payload)) << "page " << page;
    return cli;
  }
  std::unique_ptr<sim::VirtualSensor> cliSensor;
  TempDir dir;
};

// Guards the mended fault: 65536 went out as 0 and 70000 as 4464, reported verified. The
// value sits on line 7, the set point, which no panel check touches, so only the file's own
// range decides.
TEST_F(ParamValues, AValueBeyondAWordIsRefusedWithItsLineByTheWindowAndBySend) {
  struct Row {
    const char* value;
    bool taken;
  } rows[] = {
      {"65535", true}, {"65536", false}, {"70000", false}, {"4294967295", false}, {"-1", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    const std::string path = dir.file(std::string("v") + r.value + ".dat");
    WriteAll(path, fileWith({{7, r.value}}));
    const std::string refused = "Parameter file not read - line 7 is outside 0..65535!";

    const uint16_t setPointBefore = parameter[9];
    const std::string afterGet = windowGetAndSend(path);
    const std::vector<sim::ReceivedFrame> window = pageWrites(*sensor);
    ASSERT_EQ(window.size(), 2u);
    const ToolOutcome cli = send(path);
    const std::vector<sim::ReceivedFrame> line = pageWrites(*cliSensor);
    if (r.taken) {
      EXPECT_EQ(afterGet, "Parameter file loaded: " + std::string("v") + r.value + ".dat");
      EXPECT_EQ(window[0].payload[6], 65535);
      EXPECT_EQ(cli.status, kExitOk) << cli.err;
      ASSERT_EQ(line.size(), 2u);
      EXPECT_EQ(line[0].payload[6], 65535);
    } else {
      // The window keeps the block it had and says why.
      EXPECT_EQ(afterGet, refused);
      EXPECT_EQ(window[0].payload[6], setPointBefore);
      EXPECT_EQ(cli.status, kExitBadFile);
      EXPECT_NE(cli.err.find(refused), std::string::npos) << cli.err;
      EXPECT_TRUE(line.empty()) << "a refused file reaches no sensor";
    }
  }
}

// Laser power 1500 and measuring mode 9: the window's panel checks bring them to 500 and 0,
// and `send` brings them to the same words, naming each; --strict refuses the file.
TEST_F(ParamValues, WordsBeyondThePanelsRangesReachTheSensorAlikeFromWindowAndSend) {
  const std::string path = dir.file("loud.dat");
  WriteAll(path, fileWith({{1, "1500"}, {4, "9"}}));  // laser power, measuring mode

  windowGetAndSend(path);
  const std::vector<sim::ReceivedFrame> window = pageWrites(*sensor);
  ASSERT_EQ(window.size(), 2u);
  EXPECT_EQ(window[0].payload[0], 500);
  EXPECT_EQ(window[0].payload[3], 0);
  EXPECT_EQ(StatusLine(), "RAM: parameters written and verified!");

  const ToolOutcome cli = sendExpectingTheWindowsWords(path, window);
  EXPECT_NE(cli.err.find("word 3 laser power: 1500 -> 500 (brought into range)"),
            std::string::npos) << cli.err;
  EXPECT_NE(cli.err.find("word 6 measuring mode: 9 -> 0 (brought into range)"),
            std::string::npos) << cli.err;

  const ToolOutcome strict = send(path, true);
  EXPECT_EQ(strict.status, kExitBadFile);
  EXPECT_NE(strict.err.find("word 3 laser power: 1500 -> 500 (out of range)"), std::string::npos)
      << strict.err;
  EXPECT_NE(strict.err.find("nothing sent"), std::string::npos) << strict.err;
  EXPECT_TRUE(pageWrites(*cliSensor).empty());
}

// Guards the mended fault: word 15 (CCD gain / signal evaluation) at 7 went out as 7 from
// `send`, "verified" even to the EEPROM with --strict, while the window's two-state switch
// sent 1. Both now send 1, and --strict refuses the file.
TEST_F(ParamValues, GainWordBeyondOneReachesTheSensorAsOneFromWindowAndSend) {
  const std::string path = dir.file("gain7.dat");
  WriteAll(path, fileWith({{13, "7"}}));  // line 13 holds word 15
  constexpr int kGain = 12;               // its place in the first page's payload

  windowGetAndSend(path);
  const std::vector<sim::ReceivedFrame> window = pageWrites(*sensor);
  ASSERT_EQ(window.size(), 2u);
  EXPECT_EQ(window[0].payload[kGain], 1);

  const ToolOutcome cli = sendExpectingTheWindowsWords(path, window);
  EXPECT_NE(cli.err.find("word 15 CCD gain / signal evaluation: 7 -> 1 (brought into range)"),
            std::string::npos) << cli.err;

  cliSensor->clearReceived();
  const ToolOutcome strict = RunToolProcess(
      {"send", QString::fromStdString(path), "--to", "eeprom", "--strict", "--port",
       QString::fromStdString(cliSensor->slavePath())});
  EXPECT_EQ(strict.status, kExitBadFile);
  EXPECT_NE(strict.err.find("word 15 CCD gain / signal evaluation: 7 -> 1 (out of range)"),
            std::string::npos) << strict.err;
  EXPECT_EQ(strict.out.find("verified"), std::string::npos) << strict.out;
  EXPECT_TRUE(pageWrites(*cliSensor).empty()) << "--strict wrote the EEPROM";
}

}  // namespace
