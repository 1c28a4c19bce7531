// Any bytes read as the service's configuration file. Properties: a refused text says why,
// names a line the text has and holds no byte that is not printable ASCII (the file's bytes
// only escaped); a taken one holds each key once, keys and values free of control characters
// and ill-formed UTF-8, in the order of their lines; escaping never leaves a raw byte either.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/ini_text.h"
#include "fuzz/fuzz_check.h"

namespace {

bool printable(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(printable(ini::Escaped(text)));
  int lines = 1;
  for (const char c : text) lines += c == '\n';

  std::vector<ini::Entry> entries(1);  // a refusal must leave this alone
  std::string error;
  if (!ini::Read(text, {"General", "service"}, &entries, &error)) {
    FUZZ_CHECK(entries.size() == 1 && entries[0].key.empty());
    FUZZ_CHECK(error.rfind("line ", 0) == 0);
    FUZZ_CHECK(std::stoi(error.substr(5)) >= 1 && std::stoi(error.substr(5)) <= lines);
    FUZZ_CHECK(printable(error));
    return 0;
  }
  std::set<std::string> keys;
  int previous = 0;
  for (const ini::Entry& e : entries) {
    FUZZ_CHECK(!e.key.empty());
    FUZZ_CHECK(keys.insert(e.key).second);
    FUZZ_CHECK(e.line > previous && e.line <= lines);
    previous = e.line;
    FUZZ_CHECK(ini::FindJunk(e.key, true) == std::string::npos);
    FUZZ_CHECK(ini::FindJunk(e.value, true) == std::string::npos);
    FUZZ_CHECK(printable(ini::Place(e)));
  }
  return 0;
}
