// The parameter file format: the 30-line text, malformed files refused as a whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/para_file_format.h"
#include "tests/support/temp_dir.h"  // Lines()

namespace fs = std::filesystem;

namespace {

using parafile::ReadError;

TEST(ParaFileFormat, WritesTenWideFieldsAndReadsThemBack) {
  uint16_t values[30];
  for (int k = 0; k < 30; ++k) values[k] = static_cast<uint16_t>(k * 2259);  // 0 .. 65511
  values[29] = 65535;
  const std::string text = parafile::FormatParaText(values);
  EXPECT_EQ(text.substr(0, 22), "         0\n      2259\n");
  EXPECT_EQ(text.size(), 30u * 11u);
  uint16_t back[30] = {};
  ASSERT_EQ(parafile::ParseParaText(text, back).error, ReadError::None);
  for (int k = 0; k < 30; ++k) EXPECT_EQ(back[k], values[k]) << "line " << k + 1;
}

TEST(ParaFileFormat, AcceptsBlanksAroundNumbersAndCutsToSixteenBits) {
  std::string text = "70000\r\n\t 12 \n\n" + Lines(28, "   3   ");
  uint16_t v[30] = {};
  ASSERT_EQ(parafile::ParseParaText(text, v).error, ReadError::None);
  EXPECT_EQ(v[0], 4464);  // 70000 cut to its low 16 bits
  EXPECT_EQ(v[1], 12);
  EXPECT_EQ(v[29], 3);
}

// Each malformed file is refused as a whole: the values stay as they were.
struct BadFile {
  const char* name;
  std::string text;
  ReadError error;
  int line;
};

TEST(ParaFileFormat, MalformedFilesAreRefusedWithoutTouchingTheValues) {
  const BadFile cases[] = {
      {"empty", "", ReadError::TooFew, 0},
      {"29_numbers", Lines(29), ReadError::TooFew, 29},
      {"31_numbers", Lines(31), ReadError::TooMany, 31},
      {"letters", Lines(4) + "12a\n" + Lines(25), ReadError::NotANumber, 5},
      {"negative", "-5\n" + Lines(29), ReadError::NotANumber, 1},
      {"plus_sign", "+5\n" + Lines(29), ReadError::NotANumber, 1},
      {"fraction", Lines(29) + "1.5\n", ReadError::NotANumber, 30},
      {"two_on_a_line", "1 2\n" + Lines(28), ReadError::NotANumber, 1},
      {"beyond_32_bits", "4294967296\n" + Lines(29), ReadError::TooLarge, 1},
      {"binary", std::string("\x01\x02\xff\n", 4) + Lines(29), ReadError::NotANumber, 1},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t v[30];
    for (int k = 0; k < 30; ++k) v[k] = 0xBEEF;
    const parafile::ReadResult r = parafile::ParseParaText(c.text, v);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.line, c.line);
    for (int k = 0; k < 30; ++k) ASSERT_EQ(v[k], 0xBEEF);
    EXPECT_LE(parafile::ReadErrorText(r).size(), 72u);
  }
  uint16_t v[30];
  EXPECT_EQ(parafile::ParseParaText(Lines(30, "4294967295"), v).error, ReadError::None);
  EXPECT_EQ(v[0], 65535);
}

}  // namespace
