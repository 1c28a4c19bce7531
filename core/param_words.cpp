#include "core/param_words.h"

#include <cstdio>
#include <cstring>

#include "core/page_map.h"
#include "core/scaling.h"

namespace paramwords {

namespace {

constexpr int kSlopeWord = 30;
constexpr int kOffsetWord = 32;
constexpr int kOffsetBias = 30000;

uint32_t wide(const uint16_t* v, int index) {
  return v[index] | (static_cast<uint32_t>(v[index + 1]) << 16);
}

}  // namespace

int WordNumber(int index) {
  if (index < 15) return 3 + index;
  const int k = index - 15;
  return k <= 10 ? 18 + k : 19 + k;
}

std::string WordName(int word) {
  switch (word) {
    case 3: return "laser power";
    case 4: return "video threshold (percent)";
    case 5: return "on/off setting 5";
    case 6: return "measuring mode";
    case 7: return "edge window left";
    case 8: return "edge window right";
    case 9: return "set point";
    case 10: return "tolerance";
    case 11: return "setting 11";
    case 12: return "selection 12";
    case 13: return "analog output mode";
    case 14: return "on/off setting 14";
    case 15: return "CCD gain / signal evaluation";
    case 16: return "selection 16";
    case 17: return "threshold source";
    case 30:
    case 31: return "slope";
    case 32:
    case 33: return "offset";
    default: break;
  }
  return "sensor word " + std::to_string(word);
}

std::vector<Difference> Compare(const uint16_t left[kValues], const uint16_t right[kValues]) {
  std::vector<Difference> out;
  for (int i = 0; i < kValues; ++i) {
    const int word = WordNumber(i);
    if (word == kSlopeWord || word == kOffsetWord) {
      const uint32_t a = wide(left, i);
      const uint32_t b = wide(right, i);
      if (a != b) out.push_back({word, word + 1, WordName(word), a, b});
      ++i;  // the high half belongs to the same value
      continue;
    }
    if (left[i] != right[i]) out.push_back({word, word, WordName(word), left[i], right[i]});
  }
  return out;
}

std::vector<Difference> BringIntoRange(uint16_t values[kValues], uint16_t ccdsubpixel,
                                       uint16_t ccdvirtpixel) {
  uint16_t block[pages::kBlockWords] = {};
  for (int page = 0; page < 2; ++page)
    pages::PayloadToPage(values + page * pages::kPageWords, page, block);
  scaling::ApplyDisplayChecks(block, ccdsubpixel, ccdvirtpixel);
  uint16_t checked[kValues];
  for (int page = 0; page < 2; ++page)
    pages::PageToPayload(block, page, checked + page * pages::kPageWords);
  std::vector<Difference> changes = Compare(values, checked);
  std::memcpy(values, checked, sizeof checked);
  return changes;
}

std::string Describe(const Difference& d, int slopeMulti) {
  char line[160];
  const std::string words = d.firstWord == d.lastWord
                                ? "word " + std::to_string(d.firstWord)
                                : "words " + std::to_string(d.firstWord) + "-" +
                                      std::to_string(d.lastWord);
  if (d.firstWord == kSlopeWord) {
    const double m = slopeMulti > 0 ? slopeMulti : 1;
    std::snprintf(line, sizeof line, "%s %s: %lu (%.4f) -> %lu (%.4f)", words.c_str(),
                  d.name.c_str(), static_cast<unsigned long>(d.left), d.left / m,
                  static_cast<unsigned long>(d.right), d.right / m);
  } else if (d.firstWord == kOffsetWord) {
    std::snprintf(line, sizeof line, "%s %s: %lu (%ld) -> %lu (%ld)", words.c_str(),
                  d.name.c_str(), static_cast<unsigned long>(d.left),
                  static_cast<long>(static_cast<int32_t>(d.left)) - kOffsetBias,
                  static_cast<unsigned long>(d.right),
                  static_cast<long>(static_cast<int32_t>(d.right)) - kOffsetBias);
  } else {
    std::snprintf(line, sizeof line, "%s %s: %lu -> %lu", words.c_str(), d.name.c_str(),
                  static_cast<unsigned long>(d.left), static_cast<unsigned long>(d.right));
  }
  return line;
}

}  // namespace paramwords
