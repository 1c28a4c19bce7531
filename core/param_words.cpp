/*
 * Names and describes each parameter word and compares two 30-value sets word by word, with slope
 * and offset taken as 32-bit values made of two words. WordNumber maps value indices to sensor
 * word numbers the same way pages::WordOf does. BringIntoRange spreads a set into a block, runs
 * the scaling checks on it, and reads it back. It then reports what the checks changed through
 * Compare, and Describe turns each Difference into a message line.
 */
#include "core/param_words.h"

#include <cstdio>
#include <cstring>

#include "core/page_map.h"
#include "core/scaling.h"

namespace paramwords {

namespace {

// These are the low halves of slope and offset, at value indices 26 and 28, each with its high
// half at the next index.
constexpr int kSlopeWord = 30;
constexpr int kOffsetWord = 32;
// The offset is sent plus this bias, so a stored 29500 stands for -500.
constexpr int kOffsetBias = 30000;

// Joins value index and index + 1 into one 32-bit value, low word first: 0x0001 then 0x0002 gives
// 0x00020001.
uint32_t wide(const uint16_t* v, int index) {
  return v[index] | (static_cast<uint32_t>(v[index + 1]) << 16);
}

}  // namespace

int WordNumber(int index) {
  // Indices 0-14 are the first page, words 3-17. From 15 on, k counts into the second page, which
  // skips word 29: index 25 (k 10) is word 28 and index 26 (k 11) is word 30.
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
  // Every word the switch does not list, such as 18 to 28, is labelled by its number.
  return "sensor word " + std::to_string(word);
}

std::string WordDescription(int word) {
  switch (word) {
    case 3: return "Laser power setting (parameter word 3): 0 to 1000; a larger value is shown as 500. "
                   "While auto-power runs, the power the sensor reports.";
    case 4: return "Video threshold (parameter word 4), in percent of the video converter's full scale: "
                   "10 to 950. The sensor finds an edge where the video signal crosses it.";
    case 5: return "Switch P5 (parameter word 5): an on/off setting of the sensor, 0 or 1. "
                   "Its meaning is the sensor's; the tool stores, shows and sends it unchanged.";
    case 6: return "Measuring mode (parameter word 6): 0 left edge, 1 right edge, 2 distance between "
                   "the edges (the set point is the nominal distance), 3 centre between the edges.";
    case 7: return "Left limit of the edge window (parameter word 7), a position on the CCD line in "
                   "pixels: 1 to the sensor's sub-pixel count. Edges outside the window are not used.";
    case 8: return "Right limit of the edge window (parameter word 8), a position on the CCD line in "
                   "pixels: 1 to the sensor's sub-pixel count.";
    case 9: return "Set point (parameter word 9), in pixels like the measured value. "
                   "Every live reply shows the sensor's own set point here.";
    case 10: return "Tolerance around the set point (parameter word 10), in pixels: 1 to the sensor's "
                    "pixel count. Values within set point +/- tolerance are in tolerance.";
    case 11: return "Value P11 (parameter word 11): a number of the sensor's, 0 to 1024. "
                    "Its meaning is the sensor's; the tool stores, shows and sends it unchanged.";
    case 12: return "Selection P12 (parameter word 12): a three-way choice of the sensor, 0 to 2. "
                    "Its meaning is the sensor's; the tool stores, shows and sends it unchanged.";
    case 13: return "Analog output mode (parameter word 13), 0 to 7: the output follows the measured "
                    "value (0, 1, 4, 7), its held maximum (2, 5) or its held minimum (3, 6). "
                    "Only analog-output boards have it.";
    case 14: return "Switch P14 (parameter word 14): an on/off setting of the sensor, 0 or 1. "
                    "Its meaning is the sensor's; dimmed for firmware 1001 of CCD type 1.";
    case 15: return "CCD gain or signal evaluation (parameter word 15), 0 or 1: on is HI-CCD-GAIN or "
                    "ADC-CONVERSION, off LO-CCD-GAIN or DIG-COMPARATION, as the sensor type names them.";
    case 16: return "Selection P16 (parameter word 16): a four-way choice of the sensor, 0 to 3. "
                    "Its meaning is the sensor's; the tool stores, shows and sends it unchanged.";
    case 17: return "Threshold source (parameter word 17): off uses the flat video threshold, "
                    "on the threshold curve stored in the sensor.";
    case 30:
    case 31: return "Slope of the micrometre scale in use (parameter words 30-31), in micrometres per "
                    "pixel: sent times 1024 (512 for CCD type 104), up to 65534.";
    case 32:
    case 33: return "Offset of the micrometre scale in use (parameter words 32-33), in micrometres: "
                    "-30000 to 30000 (sent plus 30000).";
    default: break;
  }
  // Words 18 to 28, and any number not listed above, get no description.
  return "";
}

std::vector<Difference> Compare(const uint16_t left[kValues], const uint16_t right[kValues]) {
  std::vector<Difference> out;
  for (int i = 0; i < kValues; ++i) {
    const int word = WordNumber(i);
    // Slope and offset are found by their low word, and both halves are compared together, so a
    // change in either shows as one Difference spanning two words.
    if (word == kSlopeWord || word == kOffsetWord) {
      const uint32_t a = wide(left, i);
      const uint32_t b = wide(right, i);
      if (a != b) out.push_back({word, word + 1, WordName(word), a, b});
      // Skipping index i + 1 keeps the high half from being reported again as a word of its own.
      // The low halves sit at indices 26 and 28, so i + 1 stays within the 30 values.
      ++i;  // the high half belongs to the same value
      continue;
    }
    if (left[i] != right[i]) out.push_back({word, word, WordName(word), left[i], right[i]});
  }
  return out;
}

std::vector<Difference> BringIntoRange(uint16_t values[kValues], uint16_t ccdsubpixel,
                                       uint16_t ccdvirtpixel) {
  // Zeroed so that words 0-2 and 29, which no page fills, hold 0 rather than indeterminate values.
  uint16_t block[pages::kBlockWords] = {};
  for (int page = 0; page < 2; ++page)
    pages::PayloadToPage(values + page * pages::kPageWords, page, block);
  // The checks work on the block layout, hence the round trip: the 30 values go into their words,
  // are checked in place, and come back out through the same page map.
  scaling::ApplyDisplayChecks(block, ccdsubpixel, ccdvirtpixel);
  uint16_t checked[kValues];
  for (int page = 0; page < 2; ++page)
    pages::PageToPayload(block, page, checked + page * pages::kPageWords);
  // Compared before the copy, so each Difference holds the value before (left) and after (right).
  std::vector<Difference> changes = Compare(values, checked);
  // The caller's set holds the checked values afterwards, whether or not anything changed.
  std::memcpy(values, checked, sizeof checked);
  return changes;
}

// The label reads "word 10" for a single word and "words 30-31" for a pair, taken from firstWord
// and lastWord.
std::string Describe(const Difference& d, int slopeMulti) {
  char line[160];
  const std::string words = d.firstWord == d.lastWord
                                ? "word " + std::to_string(d.firstWord)
                                : "words " + std::to_string(d.firstWord) + "-" +
                                      std::to_string(d.lastWord);
  if (d.firstWord == kSlopeWord) {
    // A multiplier that is not positive falls back to 1, so there is no division by zero: with
    // slopeMulti 1024, a raw 2048 shows as 2.0000.
    const double m = slopeMulti > 0 ? slopeMulti : 1;
    std::snprintf(line, sizeof line, "%s %s: %lu (%.4f) -> %lu (%.4f)", words.c_str(),
                  d.name.c_str(), static_cast<unsigned long>(d.left), d.left / m,
                  static_cast<unsigned long>(d.right), d.right / m);
  } else if (d.firstWord == kOffsetWord) {
    // The bias is taken off after the cast to int32_t, so a raw 29000 shows as -1000.
    std::snprintf(line, sizeof line, "%s %s: %lu (%ld) -> %lu (%ld)", words.c_str(),
                  d.name.c_str(), static_cast<unsigned long>(d.left),
                  static_cast<long>(static_cast<int32_t>(d.left)) - kOffsetBias,
                  static_cast<unsigned long>(d.right),
                  static_cast<long>(static_cast<int32_t>(d.right)) - kOffsetBias);
  } else {
    // Any other word prints its raw values only; snprintf cuts a line longer than the 160-byte
    // buffer.
    std::snprintf(line, sizeof line, "%s %s: %lu -> %lu", words.c_str(), d.name.c_str(),
                  static_cast<unsigned long>(d.left), static_cast<unsigned long>(d.right));
  }
  return line;
}

}  // namespace paramwords
