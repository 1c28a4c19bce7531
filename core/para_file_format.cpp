#include "core/para_file_format.h"

#include <cstdio>

namespace parafile {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

enum class LineKind { Empty, Number, Bad, OutOfRange };

// One line (without its line end): empty, or one decimal number with blanks around it.
LineKind parseLine(const char* b, const char* e, uint16_t* out) {
  while (b < e && isBlank(*b)) ++b;
  while (e > b && isBlank(e[-1])) --e;
  if (b == e) return LineKind::Empty;
  const bool negative = *b == '-';
  if (negative) ++b;
  if (b == e) return LineKind::Bad;
  uint32_t value = 0;
  for (const char* c = b; c < e; ++c) {
    if (*c < '0' || *c > '9') return LineKind::Bad;
    // Saturates, so that any count of digits stays a number that is out of range.
    if (value <= 0xFFFFu) value = value * 10 + static_cast<uint32_t>(*c - '0');
  }
  if (negative || value > 0xFFFFu) return LineKind::OutOfRange;
  *out = static_cast<uint16_t>(value);
  return LineKind::Number;
}

}  // namespace

ReadResult ParseParaText(const std::string& text, uint16_t values[kValues]) {
  uint16_t read[kValues] = {};
  int count = 0;
  int lineNo = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  // An editor on another system may put a byte-order mark in front of the first number.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) p += 3;
  while (p < end) {
    const char* lineEnd = p;
    while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r') ++lineEnd;
    ++lineNo;
    uint16_t v = 0;
    switch (parseLine(p, lineEnd, &v)) {
      case LineKind::Empty:
        break;
      case LineKind::Bad:
        return {ReadError::NotANumber, lineNo};
      case LineKind::OutOfRange:
        return {ReadError::OutOfRange, lineNo};
      case LineKind::Number:
        if (count == kValues) return {ReadError::TooMany, lineNo};
        read[count++] = v;
        break;
    }
    // A line ends with LF, CR or CR LF.
    p = lineEnd;
    if (p < end && *p == '\r') ++p;
    if (p < end && *p == '\n' && (p == lineEnd || p[-1] == '\r')) ++p;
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
    case ReadError::OutOfRange:
      return "Parameter file not read - line " + line + " is outside 0..65535!";
    case ReadError::TooBig: return "Parameter file not read - larger than 64 KiB!";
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
