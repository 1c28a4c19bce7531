// Any text read as a parameter file. Properties: a refused file leaves the 30 values as
// they were and says why in a status text of at most 72 printable characters, naming a line
// the file has; an accepted file holds exactly 30 numbers, every value taken is the number
// its line holds (nothing cut, nothing wrapped), and writing its values and reading them back
// gives the same values (and the same 330-byte text).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "core/para_file_format.h"

namespace {

// The lines of a text as an editor shows them: ended by LF, CR or CR LF, a byte-order mark in
// front of the first one left out.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::string line;
  bool open = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

// The number a line holds as decimal digits without leading zeros ("" for a line of blanks).
std::string digitsOf(const std::string& line) {
  const char* blanks = " \t\f\v";
  const size_t b = line.find_first_not_of(blanks);
  if (b == std::string::npos) return "";
  const std::string core = line.substr(b, line.find_last_not_of(blanks) - b + 1);
  const size_t nz = core.find_first_not_of('0');
  return nz == std::string::npos ? "0" : core.substr(nz);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  constexpr uint16_t kUntouched = 0xBEEF;
  uint16_t values[parafile::kValues];
  std::fill(values, values + parafile::kValues, kUntouched);

  const parafile::ReadResult r = parafile::ParseParaText(text, values);
  const std::string message = parafile::ReadErrorText(r);
  FUZZ_CHECK(!message.empty() && message.size() <= 72);
  for (char c : message) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
  const std::vector<std::string> lines = linesOf(text);
  FUZZ_CHECK(r.line >= 0 && r.line <= static_cast<long>(lines.size()));

  if (r.error != parafile::ReadError::None) {
    FUZZ_CHECK(r.error != parafile::ReadError::CannotOpen);  // a text, not a file
    FUZZ_CHECK(r.error != parafile::ReadError::TooBig);      // the size is the reader's to judge
    for (uint16_t v : values) FUZZ_CHECK(v == kUntouched);
    if (r.error == parafile::ReadError::OutOfRange) {
      // The line holds a number indeed, one that no 16-bit word can hold.
      const std::string& bad = lines[static_cast<size_t>(r.line - 1)];
      const std::string digits = digitsOf(bad);
      const bool negative = digits[0] == '-';
      const std::string magnitude = negative ? digitsOf(digits.substr(1)) : digits;
      FUZZ_CHECK(magnitude.find_first_not_of("0123456789") == std::string::npos);
      FUZZ_CHECK(negative || magnitude.size() > 5 || (magnitude.size() == 5 && magnitude > "65535"));
    }
    return 0;
  }
  // Every value is the number on its line, written out again digit for digit.
  int k = 0;
  for (const std::string& line : lines) {
    const std::string digits = digitsOf(line);
    if (digits.empty()) continue;
    FUZZ_CHECK(k < parafile::kValues);
    FUZZ_CHECK(digits == std::to_string(values[k]));
    ++k;
  }
  FUZZ_CHECK(k == parafile::kValues);

  const std::string written = parafile::FormatParaText(values);
  FUZZ_CHECK(written.size() == 30u * 11u);
  uint16_t back[parafile::kValues] = {};
  FUZZ_CHECK(parafile::ParseParaText(written, back).error == parafile::ReadError::None);
  FUZZ_CHECK(std::memcmp(back, values, sizeof values) == 0);
  FUZZ_CHECK(parafile::FormatParaText(back) == written);
  return 0;
}
