// The firmware text in its two forms: 72 bytes up to the first zero, or 36 words with one
// character each.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/identification_tables.h"

namespace {

TEST(FirmwareText72, ShowsAllSeventyTwoCharacters) {
  const std::string text =
      "ORVEX laser light barrier, firmware 2.20, CCD 1024, analog board, 19200.";
  ASSERT_EQ(text.size(), 72u);
  uint8_t bytes[72];
  std::memcpy(bytes, text.data(), 72);
  char out[73];
  ident::FirmwareTextFromBytes(bytes, out);
  EXPECT_EQ(std::string(out), text);
}

// The word form puts one character in each word; a zero word ends the text and a word above
// 255, which an 8-bit text cannot hold, shows as '?'.
TEST(FirmwareWords, ZeroEndsTheTextAndWideWordsShowAsQuestionMarks) {
  uint8_t bytes[72] = {};
  const uint16_t words[] = {'V', '2', 0x0141, '.', 0xFF00, '0', 0, 'X'};
  for (int k = 0; k < 8; ++k) {
    bytes[2 * k] = static_cast<uint8_t>(words[k] >> 8);
    bytes[2 * k + 1] = static_cast<uint8_t>(words[k]);
  }
  char out[73];
  ident::FirmwareTextFromWords(bytes, out);
  EXPECT_STREQ(out, "V2?.?0");

  for (int k = 0; k < 36; ++k) bytes[2 * k] = 0, bytes[2 * k + 1] = static_cast<uint8_t>('a' + k % 26);
  ident::FirmwareTextFromWords(bytes, out);
  EXPECT_EQ(std::strlen(out), 36u);
}

}  // namespace
