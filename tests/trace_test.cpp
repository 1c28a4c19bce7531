// The traffic log: the lines of the tool's start-up conversation, taken through the one
// exchange path from a virtual sensor on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "link/trace.h"
#include "core/trace_format.h"
#include "tests/support/tool_fixture.h"

namespace {

struct TraceLine {
  double seconds;
  std::string dir, order;
  std::string hex;  // the bytes, one blank between two
  size_t bytes = 0;
};

std::vector<TraceLine> readTrace(const std::string& path) {
  std::vector<TraceLine> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) {
    std::istringstream s(l);
    TraceLine t;
    s >> t.seconds >> t.dir >> t.order;
    for (std::string b; s >> b; ++t.bytes) t.hex += (t.hex.empty() ? "" : " ") + b;
    out.push_back(t);
  }
  return out;
}

class StartupTraceTest : public ToolFixture {
 protected:
  // The log starts before the tool does, as --trace starts it.
  void prepareSensor() override {
    ASSERT_TRUE(dir.isValid());
    // The stored threshold curve as the source: the start-up then reads it in four blocks.
    uint16_t page[15];
    sensor->ramPage(0, page);
    page[14] = 1;
    sensor->setRamPage(0, page);
    ASSERT_TRUE(StartTrace(tracePath()));
    AddTraceListener(hear, this);
  }
  void TearDown() override {
    RemoveTraceListener(hear, this);
    StopTrace();
    ToolFixture::TearDown();
  }
  static void hear(const char* line, void* self) { static_cast<StartupTraceTest*>(self)->heard += line; }
  std::string heard;  // what the listener was handed
  std::string tracePath() const { return dir.filePath("trace.log").toStdString(); }
  QTemporaryDir dir;
};

TEST_F(StartupTraceTest, EveryRequestAndReplyOfTheStartUpIsLoggedInOrder) {
  const auto lines = readTrace(tracePath());
  std::vector<std::string> seen;
  for (const auto& l : lines) seen.push_back(l.dir + " " + l.order);
  const std::vector<std::string> expected = {
      "TX LineCheck",   "RX LineCheck",   "TX Hardware",    "RX Hardware",
      "TX ReadRamPage", "RX ReadRamPage", "TX ReadRamPage", "RX ReadRamPage",
      "TX DataBlock",   "RX DataBlock",   "TX DataBlock",   "RX DataBlock",
      "TX DataBlock",   "RX DataBlock",   "TX DataBlock",   "RX DataBlock",
      "TX Firmware",    "RX Firmware"};
  ASSERT_EQ(seen, expected);

  // The frames themselves, high byte first: request sync 0x0055, reply sync 0x00AA, and the
  // page in the sub-argument of the second page read.
  EXPECT_EQ(lines[0].hex.substr(0, 17), "00 55 00 05 00 00");
  EXPECT_EQ(lines[1].hex.substr(0, 11), "00 AA 00 05");
  EXPECT_EQ(lines[6].hex.substr(0, 17), "00 55 00 02 00 01");
  // Byte counts: 36 for every frame, 128 for a data block, 72 for the firmware text.
  EXPECT_EQ(lines[0].bytes, 36u);
  EXPECT_EQ(lines[3].bytes, 36u);
  EXPECT_EQ(lines[9].bytes, 128u);
  EXPECT_EQ(lines[17].bytes, 72u);
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_GE(lines[i].seconds, lines[i - 1].seconds);
}

TEST_F(StartupTraceTest, TheListenerIsHandedEveryLineOfTheLog) {
  std::ifstream in(tracePath());
  std::stringstream file;
  file << in.rdbuf();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard, file.str());
}

// The window's traffic view listens without a log file.
class ListenerAloneTest : public ToolFixture {
 protected:
  void prepareSensor() override {
    AddTraceListener(hear, this);
  }
  void TearDown() override {
    RemoveTraceListener(hear, this);
    ToolFixture::TearDown();
  }
  static void hear(const char* line, void* self) { static_cast<ListenerAloneTest*>(self)->heard += line; }
  std::string heard;
};

TEST_F(ListenerAloneTest, HearsTheStartUpWithoutALogFile) {
  std::istringstream in(heard);
  std::string seconds, dir, order;
  in >> seconds >> dir >> order;
  EXPECT_EQ(dir + " " + order, "TX LineCheck");
  EXPECT_NE(heard.find("RX  Firmware"), std::string::npos);
}

TEST(TraceLineFormat, NamesTheOrderAndNotesWhatWentWrong) {
  const uint8_t bytes[] = {0x00, 0xAA, 0x00, 0x0A, 0xFF};
  struct Row {
    const char* name;
    trace::Direction dir;
    uint16_t order;
    int count;
    const char* note;
    const char* expected;
  } rows[] = {
      {"request", trace::Direction::Out, 10, 4, "", "    1.250000  TX  Hardware         00 AA 00 0A\n"},
      {"reply with a note", trace::Direction::In, 7, 0, "timeout",
       "    1.250000  RX  Firmware         [timeout]\n"},
      {"bytes for nobody", trace::Direction::PassedOver, 0, 1, "",
       "    1.250000  --  -                00\n"},
      {"unknown order", trace::Direction::In, 99, 5, "bad sync word",
       "    1.250000  RX  Order 99         00 AA 00 0A FF  [bad sync word]\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(trace::Line(1.25, r.dir, r.order, bytes, r.count, r.note), r.expected);
  }
}

}  // namespace
