// The word-by-word comparison of two parameter sets, each difference named by its meaning.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/param_words.h"

namespace {

struct Change {
  int index;
  uint16_t value;
};
struct Row {
  const char* name;
  std::vector<Change> changes;
  std::vector<std::string> expected;  // Describe() of each difference, slope scale 1024
};

const Row kRows[] = {
    {"equal sets", {}, {}},
    {"set point and tolerance", {{6, 600}, {7, 55}},
     {"word 9 set point: 500 -> 600", "word 10 tolerance: 500 -> 55"}},
    {"last word of the first page", {{14, 1}}, {"word 17 threshold source: 500 -> 1"}},
    // Second page: values 15-25 are words 18-28, 26-29 slope and offset (29 is skipped).
    {"a word only the sensor knows", {{17, 7}}, {"word 20 sensor word 20: 500 -> 7"}},
    {"high half of the slope is one 32-bit difference", {{27, 1}},
     {"words 30-31 slope: 32768500 (32000.4883) -> 66036 (64.4883)"}},
    {"offset shown less its bias", {{28, 30100}, {29, 0}},
     {"words 32-33 offset: 32768500 (32738500) -> 30100 (100)"}},
};

TEST(ParamWords, CompareNamesEachDifferingWord) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    uint16_t left[paramwords::kValues], right[paramwords::kValues];
    std::fill(left, left + paramwords::kValues, 500);
    std::copy(left, left + paramwords::kValues, right);
    for (const Change& c : r.changes) right[c.index] = c.value;
    std::vector<std::string> got;
    for (const auto& d : paramwords::Compare(left, right))
      got.push_back(paramwords::Describe(d, 1024));
    EXPECT_EQ(got, r.expected);
  }
}

TEST(ParamWords, FileOrderMapsToParameterWords) {
  EXPECT_EQ(paramwords::WordNumber(0), 3);
  EXPECT_EQ(paramwords::WordNumber(14), 17);
  EXPECT_EQ(paramwords::WordNumber(25), 28);
  EXPECT_EQ(paramwords::WordNumber(26), 30);  // 29 is carried by no frame
  EXPECT_EQ(paramwords::WordNumber(29), 33);
}

}  // namespace
