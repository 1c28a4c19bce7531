// The frame codec and the page map: byte-exact frames and decodes.
#include <gtest/gtest.h>

#include <vector>

#include "core/frame_codec.h"
#include "core/page_map.h"

namespace {

// Sizes the buffer to the 36 bytes that EncodeRequest fills: a 6-byte head followed by 15 two-byte
// payload words.
std::vector<uint8_t> request(uint16_t order, uint16_t sub, const uint16_t payload[15]) {
  std::vector<uint8_t> out(36);
  frame::EncodeRequest(out.data(), order, sub, payload);
  return out;
}

TEST(FrameCodec, EchoRequestWithZeroPayloadIsSyncOrderAndThirtyZeroBytes) {
  const uint16_t payload[15] = {};
  // Each head word goes high byte first, so the sync word 0x0055, order 5 and sub-argument 0
  // become these six bytes; the payload is all zero, so the other 30 bytes are zero too.
  std::vector<uint8_t> expected = {0x00, 0x55, 0x00, 0x05, 0x00, 0x00};
  expected.resize(36, 0);
  EXPECT_EQ(request(5, 0, payload), expected);
}

TEST(FrameCodec, CalibrationStoreRequestPutsPayloadHighByteFirst) {
  uint16_t payload[15] = {};
  payload[1] = 0x0400;
  // Payload word k starts at byte 6 + 2k, so word 1 (0x0400) lands on bytes 8 and 9 as 0x04, 0x00
  // right after the sub-argument.
  const auto bytes = request(12, 2, payload);
  const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 10);
  EXPECT_EQ(head, (std::vector<uint8_t>{0x00, 0x55, 0x00, 0x0C, 0x00, 0x02, 0x00, 0x00, 0x04, 0x00}));
}

TEST(FrameCodec, RawValuesReplyFillsSixteenWordsFromByteFour) {
  // A reply to order 8 has no sub-argument, so its 16 words run from byte 4 to byte 35, and
  // DecodeReply returns 1 for it.
  uint8_t bytes[36] = {0x00, 0xAA, 0x00, 0x08};
  for (int k = 0; k < 16; ++k) frame::PutWord(bytes, 4 + 2 * k, static_cast<uint16_t>(0x0100 + k));
  uint16_t out[16] = {};
  EXPECT_EQ(frame::DecodeReply(bytes, out), 1);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(out[k], 0x0100 + k) << "word " << k;
}

TEST(FrameCodec, OrdinaryReplySkipsSubArgumentAndKeepsWordFifteen) {
  // For order 2, bytes 4 and 5 hold the sub-argument (0x1234 here) and are not decoded; the 15
  // words start at byte 6, and DecodeReply returns 0.
  uint8_t bytes[36] = {0x00, 0xAA, 0x00, 0x02, 0x12, 0x34};
  for (int k = 0; k < 15; ++k) frame::PutWord(bytes, 6 + 2 * k, static_cast<uint16_t>(700 + k));
  uint16_t out[16] = {};
  // This marker shows that a 15-word reply leaves out[15] as it was.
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
  // The block is 34 words, and page words map into it both ways: PageToPayload copies block[word]
  // to payload[k] and PayloadToPage copies it back.
  uint16_t block[34] = {};
  uint16_t payload[15] = {};
  block[c.word] = 4242;
  pages::PageToPayload(block, c.page, payload);
  EXPECT_EQ(payload[c.k], 4242);
  payload[c.k] = 777;
  pages::PayloadToPage(payload, c.page, block);
  EXPECT_EQ(block[c.word], 777);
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
  uint16_t block[34] = {};
  block[0] = 0x55;
  block[1] = 2;
  block[2] = 1;
  block[29] = 1234;
  uint16_t payload[15];
  for (uint16_t& w : payload) w = 0xFFFF;
  pages::PayloadToPage(payload, 1, block);
  EXPECT_EQ(block[29], 1234);
  EXPECT_EQ(block[0], 0x55);
  EXPECT_EQ(block[2], 1);
  // With every payload word 0xFFFF, block words 30 and 31 are both filled.
  EXPECT_EQ(block[30] | (block[31] << 16), 0xFFFFFFFF);  // slope, low half first
}

TEST(RawValues, MicrometresJoinTwoWordsAndSetPointAndToleranceFollowTheSensor) {
  uint16_t words[16] = {};
  // The micrometres join words 3 and 4 as low and high halves, so 65535 + 1 × 65536 gives 131071.
  words[3] = 65535;
  words[4] = 1;
  words[5] = 600;
  words[6] = 40;
  words[15] = 2;
  const pages::RawValues v = pages::DecodeRawValues(words);
  EXPECT_EQ(v.micrometres, 131071);
  EXPECT_EQ(v.setPoint, 600);
  EXPECT_EQ(v.tolerance, 40);
  EXPECT_EQ(v.trk, 2);
}

// Finding the reply to the request in flight among the bytes received since it went out.
std::vector<uint8_t> ReplyBytes(uint16_t sync, uint16_t order, uint16_t sub) {
  // Words 0 to 2 are 1, 2, 3 and the rest stay zero, so a reply's payload is never all zero.
  uint16_t words[15] = {1, 2, 3};
  std::vector<uint8_t> out(frame::kFrameBytes);
  frame::EncodeReply(out.data(), sync, order, sub, words);
  return out;
}
std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct ScanCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int sub;  // -1: any page
  frame::ReplyScan status;
  // The offset in the bytes where the accepted reply begins.
  int start;
};

TEST(FindReply, TakesOnlyTheReplyToTheRequestInFlight) {
  const std::vector<uint8_t> page0 = ReplyBytes(0x00AA, 2, 0);
  const std::vector<uint8_t> page1 = ReplyBytes(0x00AA, 2, 1);
  const ScanCase cases[] = {
      {"WholeReply", page0, 0, frame::ReplyScan::Found, 0},
      {"HalfAReply", std::vector<uint8_t>(page0.begin(), page0.begin() + 20), 0,
       frame::ReplyScan::NeedMore, 0},
      {"NoiseInFront", Join({0x7E, 0xFF, 0x00, 0x13}, page0), 0, frame::ReplyScan::Found, 4},
      {"LateReplyForTheOtherPageFirst", Join(page1, page0), 0, frame::ReplyScan::Found, 36},
      {"OnlyTheOtherPage", page1, 0, frame::ReplyScan::NeedMore, 0},
      {"AnyPageWhenNoneIsAsked", page1, -1, frame::ReplyScan::Found, 0},
      {"ReplyToAnotherOrder", ReplyBytes(0x00AA, 11, 0), 0, frame::ReplyScan::NeedMore, 0},
      {"ForeignSyncWord", ReplyBytes(0x0055, 2, 0), 0, frame::ReplyScan::BadSync, 0},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const frame::ScanResult r =
        frame::FindReply(c.bytes.data(), static_cast<int>(c.bytes.size()), 2, c.sub);
    EXPECT_EQ(r.status, c.status);
    // A NeedMore case sets no expected start, so the start is checked only when a reply was found
    // or the sync was rejected.
    if (c.status != frame::ReplyScan::NeedMore) {
      EXPECT_EQ(r.start, c.start);
    }
  }
}

}  // namespace
