// Any text read as a parameter file. Properties: a refused file leaves the 30 values as
// they were and says why in a status text of at most 72 printable characters, naming a line
// the file has; an accepted file holds exactly 30 numbers, and writing its values and
// reading them back gives the same values (and the same 330-byte text).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "core/para_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  constexpr uint16_t kUntouched = 0xBEEF;
  uint16_t values[parafile::kValues];
  std::fill(values, values + parafile::kValues, kUntouched);

  const parafile::ReadResult r = parafile::ParseParaText(text, values);
  const std::string message = parafile::ReadErrorText(r);
  FUZZ_CHECK(!message.empty() && message.size() <= 72);
  for (char c : message) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
  const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) +
                     (text.empty() || text.back() == '\n' ? 0 : 1);
  FUZZ_CHECK(r.line >= 0 && r.line <= lines);

  if (r.error != parafile::ReadError::None) {
    FUZZ_CHECK(r.error != parafile::ReadError::CannotOpen);  // a text, not a file
    for (uint16_t v : values) FUZZ_CHECK(v == kUntouched);
    return 0;
  }
  const std::string written = parafile::FormatParaText(values);
  FUZZ_CHECK(written.size() == 30u * 11u);
  uint16_t back[parafile::kValues] = {};
  FUZZ_CHECK(parafile::ParseParaText(written, back).error == parafile::ReadError::None);
  FUZZ_CHECK(std::memcmp(back, values, sizeof values) == 0);
  FUZZ_CHECK(parafile::FormatParaText(back) == written);
  return 0;
}
