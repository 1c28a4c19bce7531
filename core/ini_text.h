// The text of a small INI configuration file, read strictly: every key once, no control
// character, no byte that is not UTF-8. Pure: the caller reads the file; nothing here opens one.
// Messages quote the text only through Escaped(), so no byte of the file reaches a log raw.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace ini {

// `text` fit for a log line: printable ASCII as it is, a backslash doubled, every other byte
// (control characters, bytes above ASCII) as \xNN.
std::string Escaped(const std::string& text);

// Where the first bad byte of `text` is: a control character (a tab too, unless `tabOk`), DEL,
// a C1 control (U+0080 to U+009F), or a byte that is not part of well-formed UTF-8. npos when
// there is none. `length` gets how many bytes from there to quote in a message: the run of
// bytes that are not plain ASCII text, at most 8.
size_t FindJunk(const std::string& text, bool tabOk, size_t* length = nullptr);

// What FindJunk found at `at` (`length` bytes), for a message: "a control character (\x1b)" or
// "bytes that are not UTF-8 text (\xff\xfe)".
std::string JunkText(const std::string& text, size_t at, size_t length);

struct Entry {
  std::string section;  // as written in the file; empty before the first section
  std::string key;
  std::string value;    // blanks around it taken off; the quotes of a "quoted value" too
  int line = 0;         // 1 for the first line
};

// Reads `text` as lines of `key = value`, `[section]` headers, blank lines and comments (a line
// whose first non-blank is ';' or '#'). Only keys before the first section and in the sections
// named in `sections` (compared without case) are taken: another section is an error, as is a
// key given twice anywhere, a line that is none of the above, an unclosed quote, a control
// character or a byte that is not UTF-8. A UTF-8 byte order mark and CR LF line ends are
// allowed. False with the reason in `error` (starting "line N: "); `out` is then left alone.
bool Read(const std::string& text, const std::vector<std::string>& sections,
          std::vector<Entry>* out, std::string* error);

// Where an entry came from, for a message: "line 3 in [service]" or "line 3".
std::string Place(const Entry& entry);

}  // namespace ini
