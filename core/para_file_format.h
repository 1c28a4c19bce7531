// The parameter file format: 30 unsigned decimal numbers, one to a line, each right-aligned
// in a field 10 characters wide (lines 1-15 the first page, 16-30 the second). Pure: no user
// interface, no port, no file (params/para_file_io.h reads and writes them).
#pragma once
#include <cstdint>
#include <string>

namespace parafile {

constexpr int kValues = 30;

enum class ReadError {
  None,
  CannotOpen,   // missing or unreadable file
  TooFew,       // fewer than 30 numbers
  TooMany,      // more than 30 numbers
  NotANumber,   // a line that is not one unsigned decimal number
  TooLarge,     // a number beyond the 32 bits the format holds
};

struct ReadResult {
  ReadError error = ReadError::None;
  int line = 0;  // the offending line for NotANumber and TooLarge
};

// Parses the text of a file. Blanks, tabs and a carriage return around a number are
// accepted, and so are empty lines. Numbers above 65535 are cut to their low 16 bits.
// On any error `values` is left untouched.
ReadResult ParseParaText(const std::string& text, uint16_t values[kValues]);
// A short text for the status line (at most 72 characters).
std::string ReadErrorText(const ReadResult& result);

// The text of a file holding `values`.
std::string FormatParaText(const uint16_t values[kValues]);

}  // namespace parafile
