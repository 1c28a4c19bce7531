#include "core/para_file_format.h"

#include <cstdio>
#include <sstream>

namespace parafile {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

enum class LineKind { Empty, Number, Bad, Large };

// One line: empty, or one unsigned decimal number with blanks around it.
LineKind parseLine(const std::string& line, uint16_t* out) {
  size_t b = 0;
  size_t e = line.size();
  while (b < e && isBlank(line[b])) ++b;
  while (e > b && isBlank(line[e - 1])) --e;
  if (b == e) return LineKind::Empty;
  uint64_t value = 0;
  for (size_t i = b; i < e; ++i) {
    const char c = line[i];
    if (c < '0' || c > '9') return LineKind::Bad;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return LineKind::Large;
  }
  *out = static_cast<uint16_t>(value & 0xFFFFu);
  return LineKind::Number;
}

}  // namespace

ReadResult ParseParaText(const std::string& text, uint16_t values[kValues]) {
  uint16_t read[kValues] = {};
  int count = 0;
  int lineNo = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    ++lineNo;
    uint16_t v = 0;
    switch (parseLine(line, &v)) {
      case LineKind::Empty:
        continue;
      case LineKind::Bad:
        return {ReadError::NotANumber, lineNo};
      case LineKind::Large:
        return {ReadError::TooLarge, lineNo};
      case LineKind::Number:
        if (count == kValues) return {ReadError::TooMany, lineNo};
        read[count++] = v;
        break;
    }
  }
  if (count < kValues) return {ReadError::TooFew, lineNo};
  for (int k = 0; k < kValues; ++k) values[k] = read[k];
  return {};
}

std::string ReadErrorText(const ReadResult& r) {
  const std::string line = std::to_string(r.line);
  switch (r.error) {
    case ReadError::None: return "Parameter file read.";
    case ReadError::CannotOpen: return "Parameter file not read - cannot open file!";
    case ReadError::TooFew: return "Parameter file not read - fewer than 30 numbers!";
    case ReadError::TooMany: return "Parameter file not read - more than 30 numbers!";
    case ReadError::NotANumber:
      return "Parameter file not read - line " + line + " is not a number!";
    case ReadError::TooLarge:
      return "Parameter file not read - number too large in line " + line + "!";
  }
  return "Parameter file not read!";
}

std::string FormatParaText(const uint16_t values[kValues]) {
  std::string text;
  char field[16];
  for (int k = 0; k < kValues; ++k) {
    std::snprintf(field, sizeof field, "%10u\n", static_cast<unsigned>(values[k]));
    text += field;
  }
  return text;
}

}  // namespace parafile
