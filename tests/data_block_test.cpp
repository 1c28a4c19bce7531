// The 64-word block reader against the virtual sensor through its pseudo-terminal: the
// request on the wire, the four blocks of a line, failed reads that must store nothing, and
// start indexes whose block would not fit the 256-word arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "state/globals.h"
#include "link/data_block.h"
#include "link/exchange.h"
#include "platform/serial.h"
#include "platform/ui.h"
#include "tests/support/tool_fixture.h"

namespace {

constexpr uint16_t kUntouched = 0xBEEF;  // no sensor word is that large

class DataBlock : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    std::fill(std::begin(adcbuf), std::end(adcbuf), kUntouched);
    std::fill(std::begin(thdArrayEE), std::end(thdArrayEE), kUntouched);
    sensor->clearReceived();
  }
  // Every status text shown while the reader runs, in order, without repeats.
  std::vector<std::string> readRecordingStatus(int start, int source, int* result) {
    std::vector<std::string> seen;
    {
      StatusTexts watch([&](const std::string& s) {
        if (seen.empty() || seen.back() != s) seen.push_back(s);
      });
      *result = ReadData64(start, source);
    }
    if (seen.empty() || seen.back() != NewestStatusText()) seen.push_back(NewestStatusText());
    return seen;
  }
};

int countUntouched(const uint16_t* a, int from, int to) {
  return static_cast<int>(std::count(a + from, a + to, kUntouched));
}

TEST_F(DataBlock, FourBlocksFillTheVideoLineAndLeaveTheThresholdCurveAlone) {
  for (int start : {0, 64, 128, 192}) ASSERT_EQ(ReadData64(start, 0), 1) << start;
  EXPECT_EQ(NewestStatusText(), "Data[64] block received!");
  EXPECT_EQ(countUntouched(adcbuf, 0, 256), 0);
  EXPECT_EQ(countUntouched(thdArrayEE, 0, 256), 256);
  // A line with an object in the band has both bright and shaded points.
  EXPECT_GT(*std::max_element(adcbuf, adcbuf + 256), *std::min_element(adcbuf, adcbuf + 256));

  const auto frames = sensor->receivedFrames();
  ASSERT_EQ(frames.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(frames[k].sync, 0x0055);
    EXPECT_EQ(frames[k].order, 9);
    EXPECT_EQ(frames[k].sub, 64 * k);
    for (int w = 0; w < 15; ++w) EXPECT_EQ(frames[k].payload[w], 0) << k << "/" << w;
  }
  EXPECT_EQ(parameter[1], 9);
}

TEST_F(DataBlock, SourceOneStoresTheSensorsThresholdCurveWordForWord) {
  for (int start : {0, 64, 128, 192}) ASSERT_EQ(ReadData64(start, 1), 1) << start;
  uint16_t expected[256];
  sensor->thresholdCurve(expected);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(thdArrayEE[i], expected[i]) << i;
  EXPECT_EQ(countUntouched(adcbuf, 0, 256), 256);
  // The last request on the wire: 00 55 00 09 00 C0 00 01 and 28 zero bytes.
  const uint8_t head[8] = {0x00, 0x55, 0x00, 0x09, 0x00, 0xC0, 0x00, 0x01};
  EXPECT_EQ(std::memcmp(szWriteBuf, head, 8), 0);
  EXPECT_EQ(std::count(szWriteBuf + 8, szWriteBuf + 36, 0), 28);
}

TEST_F(DataBlock, ASecondBlockWithoutReplyLeavesTheFirstAndStoresNothingElse) {
  ASSERT_EQ(ReadData64(0, 0), 1);
  sensor->setFault(sim::Fault::DropReply);
  EXPECT_EQ(ReadData64(64, 0), 0);
  EXPECT_EQ(StatusLine(), "Timeout-RS-232 while reading 64 data-words!");
  EXPECT_EQ(countUntouched(adcbuf, 0, 64), 0);
  EXPECT_EQ(countUntouched(adcbuf, 64, 256), 192);
}

struct BadReply {
  const char* name;
  sim::Fault fault;
  const char* status;
};

const BadReply kBadReplies[] = {
    // 127 bytes never make a block: the wait runs into its timeout.
    {"ShortReply", sim::Fault::ShortReply, "Timeout-RS-232 while reading 64 data-words!"},
    // More than a block: taking 128 of them would shift or garble every word.
    {"LongReply", sim::Fault::LongReply, "Data[64] block refused: 132 bytes instead of 128!"},
    {"StrayBytesInFront", sim::Fault::StrayBytes,
     "Data[64] block refused: 131 bytes instead of 128!"},
};

TEST_F(DataBlock, ABadReplyStoresNothingAndLeavesACleanLineForTheNextBlock) {
  for (const BadReply& c : kBadReplies) {
    SCOPED_TRACE(c.name);
    SetStatus("before");
    sensor->setFault(c.fault);
    EXPECT_EQ(ReadData64(128, 0), 0);
    EXPECT_EQ(StatusLine(), c.status);
    EXPECT_EQ(countUntouched(adcbuf, 0, 256), 256);
    // Whatever did arrive was taken off the line, so it cannot spoil the next block.
    EXPECT_EQ(GetInQLen(com), 0);
  }
  sensor->setFault(sim::Fault::None);
  EXPECT_EQ(ReadData64(128, 0), 1);
  EXPECT_EQ(countUntouched(adcbuf, 128, 192), 0);
}

struct StartCase {
  int start;
  const char* waiting;
};

const StartCase kStarts[] = {
    {0, "Waiting for Data[64] Block 0 ..."},
    {64, "Waiting for Data[64] Block 1 ..."},
    {128, "Waiting for Data[64] Block 2 ..."},
    {192, "Waiting for Data[64] Block 3 ..."},
    // Not one of the four, but inside the array: an ordinary block with the "x" text.
    {32, "Waiting for Data[64] Block x ..."},
};

TEST_F(DataBlock, EachStartShowsItsWaitingTextAndStoresOnlyItsOwnBlock) {
  for (const StartCase& c : kStarts) {
    SCOPED_TRACE(c.start);
    std::fill(std::begin(adcbuf), std::end(adcbuf), kUntouched);
    sensor->clearReceived();
    int result = -1;
    const auto seen = readRecordingStatus(c.start, 0, &result);
    EXPECT_EQ(result, 1);
    EXPECT_NE(std::find(seen.begin(), seen.end(), c.waiting), seen.end()) << "never shown: " << c.waiting;
    EXPECT_EQ(seen.back(), "Data[64] block received!");
    EXPECT_EQ(countUntouched(adcbuf, 0, c.start), c.start);
    EXPECT_EQ(countUntouched(adcbuf, c.start, c.start + 64), 0);
    EXPECT_EQ(countUntouched(adcbuf, c.start + 64, 256), 256 - c.start - 64);
    const auto frames = sensor->receivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].sub, c.start);
  }
}

// Guards the mend: a block running past either end of the arrays is refused before anything
// is sent, instead of being written beyond adcbuf or thdArrayEE.
TEST_F(DataBlock, AStartWhoseBlockWouldLeaveTheArraysIsRefusedUnsent) {
  SetStatus("before");
  ShowStatus();
  for (int start : {-1, -64, 193, 224, 256, 65536})
    for (int source : {0, 1}) EXPECT_EQ(ReadData64(start, source), 0) << start << "/" << source;
  EXPECT_TRUE(FramesSentSoFar(*sensor).empty());
  EXPECT_EQ(countUntouched(adcbuf, 0, 256), 256);
  EXPECT_EQ(countUntouched(thdArrayEE, 0, 256), 256);
  EXPECT_EQ(StatusLine(), "before");
}

}  // namespace
