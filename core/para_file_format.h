// The parameter file format: 30 unsigned decimal numbers, one to a line, each right-aligned
// in a field 10 characters wide (lines 1-15 the first page, 16-30 the second). Pure: no user
// interface, no port, no file (params/para_file_io.h reads and writes them).
#pragma once
#include <cstdint>
#include <string>

namespace parafile {

constexpr int kValues = 30;
// A file of 30 numbers takes 330 bytes; anything past this is not a parameter file, and is
// refused before it is read.
constexpr long long kMaxFileBytes = 64 * 1024;

enum class ReadError {
  None,
  CannotOpen,   // missing or unreadable file
  TooFew,       // fewer than 30 numbers
  TooMany,      // more than 30 numbers
  NotANumber,   // a line that is not one decimal number
  OutOfRange,   // a number outside 0..65535, the range of a parameter word
  TooBig,       // a file larger than kMaxFileBytes
};

struct ReadResult {
  ReadError error = ReadError::None;
  int line = 0;  // the offending line for NotANumber and OutOfRange
};

// Parses the text of a file. Blanks, tabs and a carriage return around a number are accepted,
// and so are empty lines, a UTF-8 byte-order mark at the start and lines ended by a line feed,
// a carriage return or both. Every number must lie in 0..65535: a parameter word holds 16 bits,
// and a larger number is refused with its line, never cut. On any error `values` is left
// untouched.
ReadResult ParseParaText(const std::string& text, uint16_t values[kValues]);
// A short text for the status line (at most 72 characters).
std::string ReadErrorText(const ReadResult& result);

// The text of a file holding `values`.
std::string FormatParaText(const uint16_t values[kValues]);

}  // namespace parafile
