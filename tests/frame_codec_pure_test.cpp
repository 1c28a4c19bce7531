// The frame codec and the page copies: byte-exact frames and decodes.
#include <gtest/gtest.h>

#include <vector>

#include "app/globals.h"
#include "link/frame_codec.h"
#include "params/page_copy.h"

namespace {

std::vector<uint8_t> request(uint16_t order, uint16_t sub, const uint16_t payload[15]) {
  std::vector<uint8_t> out(36);
  frame::EncodeRequest(out.data(), order, sub, payload);
  return out;
}

TEST(FrameCodec, EchoRequestWithZeroPayloadIsSyncOrderAndThirtyZeroBytes) {
  const uint16_t payload[15] = {};
  std::vector<uint8_t> expected = {0x00, 0x55, 0x00, 0x05, 0x00, 0x00};
  expected.resize(36, 0);
  EXPECT_EQ(request(5, 0, payload), expected);
}

TEST(FrameCodec, CalibrationStoreRequestPutsPayloadHighByteFirst) {
  uint16_t payload[15] = {};
  payload[1] = 0x0400;
  const auto bytes = request(12, 2, payload);
  const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 10);
  EXPECT_EQ(head, (std::vector<uint8_t>{0x00, 0x55, 0x00, 0x0C, 0x00, 0x02, 0x00, 0x00, 0x04, 0x00}));
}

TEST(FrameCodec, RawValuesReplyFillsSixteenWordsFromByteFour) {
  uint8_t bytes[36] = {0x00, 0xAA, 0x00, 0x08};
  for (int k = 0; k < 16; ++k) frame::PutWord(bytes, 4 + 2 * k, static_cast<uint16_t>(0x0100 + k));
  uint16_t out[16] = {};
  EXPECT_EQ(frame::DecodeReply(bytes, out), 1);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(out[k], 0x0100 + k) << "word " << k;
}

TEST(FrameCodec, OrdinaryReplySkipsSubArgumentAndKeepsWordFifteen) {
  uint8_t bytes[36] = {0x00, 0xAA, 0x00, 0x02, 0x12, 0x34};
  for (int k = 0; k < 15; ++k) frame::PutWord(bytes, 6 + 2 * k, static_cast<uint16_t>(700 + k));
  uint16_t out[16] = {};
  out[15] = 0xBEEF;
  EXPECT_EQ(frame::DecodeReply(bytes, out), 0);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(out[k], 700 + k) << "word " << k;
  EXPECT_EQ(out[15], 0xBEEF);
}

// Frame word k of each page and the parameter word it stands for.
struct PageWord {
  int page;
  int k;
  int word;
};

class PageCopy : public ::testing::TestWithParam<PageWord> {};

TEST_P(PageCopy, FrameWordMapsToItsParameterWordBothWays) {
  const PageWord c = GetParam();
  for (auto& w : parameter) w = 0;
  for (auto& w : pp) w = 0;
  parameter[c.word] = 4242;
  CopyVarsToPP(c.page);
  EXPECT_EQ(pp[c.k], 4242);
  pp[c.k] = 777;
  CopyPPtoVars(static_cast<uint16_t>(c.page));
  EXPECT_EQ(parameter[c.word], 777);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageCopy,
    ::testing::Values(PageWord{0, 0, 3}, PageWord{0, 10, 13}, PageWord{0, 11, 14},
                      PageWord{0, 14, 17}, PageWord{1, 0, 18}, PageWord{1, 10, 28},
                      PageWord{1, 11, 30}, PageWord{1, 12, 31}, PageWord{1, 13, 32},
                      PageWord{1, 14, 33},
                      // any page number other than 0 is the second page
                      PageWord{2, 0, 18}, PageWord{2, 14, 33}));

TEST(PageCopyGuard, SecondPageReadLeavesWordTwentyNineAndHeaderAlone) {
  parameter[0] = 0x55;
  parameter[1] = 2;
  parameter[2] = 1;
  parameter[29] = 1234;
  for (int k = 0; k < 15; ++k) pp[k] = 0xFFFF;
  CopyPPtoVars(1);
  EXPECT_EQ(parameter[29], 1234);
  EXPECT_EQ(parameter[0], 0x55);
  EXPECT_EQ(parameter[2], 1);
  EXPECT_EQ(GetSlope(), 0xFFFFFFFFu);
}

TEST(RawValues, MicrometresJoinTwoWordsAndSetPointAndToleranceFollowTheSensor) {
  for (int k = 0; k < 16; ++k) pp[k] = 0;
  pp[3] = 65535;
  pp[4] = 1;
  pp[5] = 600;
  pp[6] = 40;
  pp[15] = 2;
  parameter[9] = 1;
  parameter[10] = 1;
  CopyPPtoRAWVars();
  EXPECT_EQ(umValue, 131071);
  EXPECT_EQ(parameter[9], 600);
  EXPECT_EQ(parameter[10], 40);
  EXPECT_EQ(trk_flag, 2);
}

}  // namespace
