// What each parameter word means, and a word-by-word comparison of two parameter sets
// (both pages, 30 values in the order of the parameter file). Pure: no user interface, no port.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace paramwords {

constexpr int kValues = 30;  // both pages, first page first

// The parameter word (3 to 33, never 29) carried by value `index` (0 to 29).
int WordNumber(int index);
// What parameter word `word` means ("set point", "tolerance", ...); "sensor word 18" for the
// words the sensor alone gives a meaning.
std::string WordName(int word);
// What parameter word `word` does and the values it takes, in a sentence or two for a tooltip
// ("Tolerance around the set point, in pixels: 1 to the sensor's pixel count. ..."); empty for
// the words the sensor alone gives a meaning.
std::string WordDescription(int word);

// One difference. Slope (words 30-31) and offset (32-33) are compared as their 32-bit values.
struct Difference {
  int firstWord = 0;
  int lastWord = 0;  // the same as firstWord, or the high half of slope/offset
  std::string name;
  uint32_t left = 0;
  uint32_t right = 0;
};
// Every difference between `left` and `right`, in word order; empty when equal.
std::vector<Difference> Compare(const uint16_t left[kValues], const uint16_t right[kValues]);
// Brings a set into the ranges the panels keep (the checks of the panel refresh, for a CCD
// line of `ccdsubpixel` sub-pixels and `ccdvirtpixel` pixels): every word the window would
// reset is reset the same way, so a set reaches the sensor alike from the window and from the
// command line. Returns what changed (value before -> after), empty when nothing did.
std::vector<Difference> BringIntoRange(uint16_t values[kValues], uint16_t ccdsubpixel,
                                       uint16_t ccdvirtpixel);
// One line for a difference: "word 10  tolerance: 100 -> 120"; the slope and the offset also
// as shown on the Calib page (slope divided by `slopeMulti`, offset less 30000).
std::string Describe(const Difference& d, int slopeMulti);

}  // namespace paramwords
