// The parameter file format: the 30-line text, malformed files refused as a whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/para_file_format.h"
#include "tests/support/temp_dir.h"  // Lines()

namespace fs = std::filesystem;

namespace {

using parafile::ReadError;

// The same text with every line ended by a carriage return alone (an old Mac editor's file).
std::string crOnly(std::string text) {
  // Each '\n' becomes a single '\r', so an empty line in the input stays an empty line rather than
  // vanishing.
  for (char& c : text)
    if (c == '\n') c = '\r';
  return text;
}

// Each value is written as a right-aligned field ten characters wide followed by '\n', and parsing
// that text gives back the same 30 words.
TEST(ParaFileFormat, WritesTenWideFieldsAndReadsThemBack) {
  uint16_t values[30];
  for (int k = 0; k < 30; ++k) values[k] = static_cast<uint16_t>(k * 2259);  // 0 .. 65511
  // Raises the last value to the top of the word range so the widest value also goes through the
  // round trip.
  values[29] = 65535;
  const std::string text = parafile::FormatParaText(values);
  // The first two lines are 0 after nine blanks and 2259 after six, each ended by '\n'.
  EXPECT_EQ(text.substr(0, 22), "         0\n      2259\n");
  // 30 lines of a ten-character field plus '\n' make 330 bytes, so every value, 65535 included,
  // fits in its field without widening it.
  EXPECT_EQ(text.size(), 30u * 11u);
  uint16_t back[30] = {};
  ASSERT_EQ(parafile::ParseParaText(text, back).error, ReadError::None);
  for (int k = 0; k < 30; ++k) EXPECT_EQ(back[k], values[k]) << "line " << k + 1;
}

TEST(ParaFileFormat, AcceptsBlanksAroundNumbersEmptyLinesAndAnyLineEnd) {
  struct Row { const char* name; std::string text; };
  // Each row holds exactly 30 numbers: 480, 12 and 28 threes. Empty lines are not counted, so the
  // last row needs 27 threes on their own lines plus one unterminated "3".
  const Row rows[] = {
      {"blanks, tabs and empty lines", "  480\r\n\t 12 \n\n" + Lines(28, "   3   ")},
      {"carriage returns alone", crOnly("480\n12\n\n" + Lines(28, "3"))},
      {"byte-order mark first", "\xEF\xBB\xBF" "480\n12\n" + Lines(28, "3")},
      {"no line end after the last number", "480\n12\n" + Lines(27, "3") + "3"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uint16_t v[30] = {};
    // ReadErrorText is printed on failure so a refused row shows why it was refused.
    const parafile::ReadResult result = parafile::ParseParaText(r.text, v);
    ASSERT_EQ(result.error, ReadError::None) << parafile::ReadErrorText(result);
    EXPECT_EQ(v[0], 480);
    EXPECT_EQ(v[1], 12);
    EXPECT_EQ(v[29], 3);
  }
}

// Guards the mended fault: a number beyond 16 bits used to be cut to its low 16 bits (70000
// became 4464), so a value nobody wrote reached the sensor. Every value must be a word.
TEST(ParaFileFormat, EveryValueMustFitAParameterWord) {
  // `taken` is the word expected at the tested line when the value is accepted; for refused rows
  // it is never checked.
  struct Row { const char* value; ReadError error; uint16_t taken; };
  const Row rows[] = {
      {"0", ReadError::None, 0},
      {"65535", ReadError::None, 65535},
      {"0000065535", ReadError::None, 65535},
      {"65536", ReadError::OutOfRange, 0},
      {"70000", ReadError::OutOfRange, 0},
      {"4294967295", ReadError::OutOfRange, 0},
      {"4294967296", ReadError::OutOfRange, 0},
      {"99999999999999999999999", ReadError::OutOfRange, 0},
      {"-1", ReadError::OutOfRange, 0},
      {"-0", ReadError::OutOfRange, 0},
  };
  for (const Row& r : rows) {
    for (int line : {1, 17, 30}) {
      SCOPED_TRACE(std::string(r.value) + " on line " + std::to_string(line));
      // The file stays 30 lines long, so the tested value is the only possible cause of a refusal.
      const std::string text = Lines(line - 1) + r.value + "\n" + Lines(30 - line);
      uint16_t v[30];
      // The 0xBEEF filler shows whether a refused parse wrote any word before it stopped.
      for (uint16_t& w : v) w = 0xBEEF;
      const parafile::ReadResult result = parafile::ParseParaText(text, v);
      EXPECT_EQ(result.error, r.error);
      if (r.error == ReadError::None) {
        EXPECT_EQ(v[line - 1], r.taken);
        continue;
      }
      EXPECT_EQ(result.line, line);
      EXPECT_EQ(parafile::ReadErrorText(result),
                "Parameter file not read - line " + std::to_string(line) + " is outside 0..65535!");
      for (uint16_t w : v) ASSERT_EQ(w, 0xBEEF) << "a refused file changes nothing";
    }
  }
}

// Each malformed file is refused as a whole: the values stay as they were.
struct BadFile {
  const char* name;
  std::string text;
  ReadError error;
  // For TooFew and TooMany this is the count of numbers read so far, such as 0 for the empty file
  // and 31 for one number too many, not a line that holds a fault.
  int line;
};

TEST(ParaFileFormat, MalformedFilesAreRefusedWithoutTouchingTheValues) {
  const BadFile cases[] = {
      {"empty", "", ReadError::TooFew, 0},
      {"29_numbers", Lines(29), ReadError::TooFew, 29},
      {"31_numbers", Lines(31), ReadError::TooMany, 31},
      {"letters", Lines(4) + "12a\n" + Lines(25), ReadError::NotANumber, 5},
      {"negative", "-5\n" + Lines(29), ReadError::OutOfRange, 1},
      {"minus_alone", "-\n" + Lines(29), ReadError::NotANumber, 1},
      {"plus_sign", "+5\n" + Lines(29), ReadError::NotANumber, 1},
      {"fraction", Lines(29) + "1.5\n", ReadError::NotANumber, 30},
      {"two_on_a_line", "1 2\n" + Lines(28), ReadError::NotANumber, 1},
      {"beyond_16_bits", "65536\n" + Lines(29), ReadError::OutOfRange, 1},
      {"utf16_text", std::string("\xFF\xFE" "1\0\n\0", 6) + Lines(29), ReadError::NotANumber, 1},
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
    // Every refusal text must fit in 72 characters, the width of the status line that shows it.
    EXPECT_LE(parafile::ReadErrorText(r).size(), 72u);
  }
}

}  // namespace
