/*
 * Reads INI text into a list of entries, one per key, and builds the messages for what it refuses.
 * Read walks the text line by line. FindJunk first checks each raw line, accepting printable
 * ASCII, tab and well-formed UTF-8 outside the C1 range. The line is then trimmed and taken as a
 * comment, a section header or key=value with optional quoting. The first problem stops the read
 * with a message naming the line; the quoted text goes through Escaped, so the message holds only
 * printable ASCII. `out` is written only on success.
 */
#include "core/ini_text.h"

#include <cstdio>
#include <map>

namespace ini {

namespace {

// A line quoted in a message is cut after this many bytes of the file.
constexpr size_t kQuotedLine = 80;

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Case folding covers ASCII only; bytes above 0x7F must match exactly.
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// The length of the well-formed UTF-8 sequence at `at` that is no C1 control; 0 when there is
// none there. `at` holds a byte above ASCII.
size_t goodSequence(const std::string& text, size_t at) {
  auto byte = [&](size_t i) -> unsigned {
    // A position past the end reads as 0, which fails every tail check, so a sequence cut off at
    // the end of the text is junk.
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  auto tail = [&](size_t i, unsigned low, unsigned high) {
    const unsigned b = byte(i);
    return b >= low && b <= high;
  };
  const unsigned lead = byte(at);
  // Leads C0 and C1 are left out because they only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (!tail(at + 1, 0x80, 0xBF)) return 0;
    return lead == 0xC2 && byte(at + 1) <= 0x9F ? 0 : 2;  // U+0080..U+009F: C1 controls
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    // E0 needs a second byte of A0 or more, which refuses overlong forms. ED caps it at 9F, which
    // refuses UTF-16 surrogates.
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return tail(at + 1, low, high) && tail(at + 2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 needs 90 or more, which refuses overlong forms. F4 allows up to 8F, which keeps code
    // points at or below U+10FFFF. Leads from F5 up fall through to 0.
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return tail(at + 1, low, high) && tail(at + 2, 0x80, 0xBF) && tail(at + 3, 0x80, 0xBF) ? 4
                                                                                           : 0;
  }
  return 0;
}

std::string lineNumber(int line) { return "line " + std::to_string(line); }

std::string quotedLine(const std::string& line) {
  // The cut counts raw bytes of the line, before escaping makes them longer.
  return "'" + Escaped(line.substr(0, kQuotedLine)) + (line.size() > kQuotedLine ? "...'" : "'");
}

}  // namespace

std::string Escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      // The backslash is doubled so that a literal "\x41" in the text cannot pass for an escape.
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      char hex[5];
      // Every byte outside printable ASCII becomes \xNN, UTF-8 bytes included. hex holds those
      // four characters and the terminator.
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

size_t FindJunk(const std::string& text, bool tabOk, size_t* length) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t good = 0;
    if (c >= 0x80) good = goodSequence(text, i);
    else if ((c >= 0x20 && c < 0x7F) || (c == '\t' && tabOk)) good = 1;
    if (good) {
      i += good;
      continue;
    }
    if (length) {
      size_t n = 1;
      // The count runs up to 8 bytes and stops at the next printable ASCII byte, so a bad
      // multibyte run is quoted whole rather than one byte at a time.
      while (n < 8 && i + n < text.size()) {
        const unsigned char next = static_cast<unsigned char>(text[i + n]);
        if (next >= 0x20 && next < 0x7F) break;
        ++n;
      }
      *length = n;
    }
    return i;
  }
  return std::string::npos;
}

std::string JunkText(const std::string& text, size_t at, size_t length) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  const unsigned char next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
  // Anything below 0x80 that FindJunk refused is a C0 control, DEL, or a tab where tabs are not
  // allowed.
  const bool control = c < 0x80 || (c == 0xC2 && next >= 0x80 && next <= 0x9F);  // C0, DEL, C1
  return std::string(control ? "a control character (" : "bytes that are not UTF-8 text (") +
         Escaped(text.substr(at, length)) + ")";
}

std::string Place(const Entry& entry) {
  return lineNumber(entry.line) + (entry.section.empty() ? "" : " in [" + Escaped(entry.section) + "]");
}

bool Read(const std::string& text, const std::vector<std::string>& sections,
          std::vector<Entry>* out, std::string* error) {
  std::vector<Entry> entries;
  std::map<std::string, size_t> seen;  // key -> its entry
  std::string section;
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // The <= also reads a last line that has no newline. Text ending in '\n' adds one empty line,
  // which is skipped as blank.
  for (int number = 1; start <= text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(start, end - start);
    start = end + 1;
    // CR is removed before the junk check, so CRLF files pass even though CR is a control.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string where = lineNumber(number) + ": ";
    size_t badLength = 0;
    // The check runs on the raw line, so comments and values face the same byte rules.
    const size_t bad = FindJunk(raw, true, &badLength);
    if (bad != std::string::npos) {
      *error = where + JunkText(raw, bad, badLength) + " in " + quotedLine(raw);
      return false;
    }
    const std::string line = trimmed(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;

    if (line[0] == '[') {
      if (line.back() != ']') {
        *error = where + "a section header must end with ']': " + quotedLine(line);
        return false;
      }
      const std::string name = trimmed(line.substr(1, line.size() - 2));
      bool known = false;
      // Section names match case-insensitively, but `section` keeps the spelling used in the file.
      for (const std::string& s : sections) known = known || sameName(s, name);
      if (!known) {
        std::string list;
        for (const std::string& s : sections) list += (list.empty() ? "[" : ", [") + s + "]";
        *error = where + "unknown section [" + Escaped(name) + "] (the sections read: " + list + ")";
        return false;
      }
      section = name;
      continue;
    }

    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      *error = where + "neither key=value, a [section] nor a comment: " + quotedLine(line);
      return false;
    }
    Entry e;
    e.section = section;
    e.line = number;
    e.key = trimmed(line.substr(0, eq));
    if (e.key.empty()) {
      *error = where + "no key before '=': " + quotedLine(line);
      return false;
    }
    e.value = trimmed(line.substr(eq + 1));
    // Example: "  a\"b  " gives the value  a"b  with its blanks. Any other backslash stays as
    // typed.
    if (!e.value.empty() && e.value[0] == '"') {
      // "quoted": keeps blanks at either end; \" and \\ stand for " and \.
      std::string value;
      size_t i = 1;
      for (; i < e.value.size() && e.value[i] != '"'; ++i) {
        if (e.value[i] == '\\' && i + 1 < e.value.size() &&
            (e.value[i + 1] == '"' || e.value[i + 1] == '\\'))
          ++i;
        value += e.value[i];
      }
      if (i >= e.value.size()) {
        *error = where + "the quote of '" + Escaped(e.key) + "' is not closed";
        return false;
      }
      // The value was trimmed, so blanks after the closing quote are allowed.
      if (i + 1 != e.value.size()) {
        *error = where + "text after the closing quote of '" + Escaped(e.key) + "'";
        return false;
      }
      e.value = value;
    }
    // seen is keyed by the key alone, in exact case, so the same key under two sections is also
    // refused.
    const auto first = seen.find(e.key);
    if (first != seen.end()) {
      *error = where + "the key '" + Escaped(e.key) + "' is given twice: " +
               Place(entries[first->second]) + " and " + Place(e);
      return false;
    }
    // Stores the index the entry will have once it is pushed.
    seen.emplace(e.key, entries.size());
    entries.push_back(std::move(e));
  }
  *out = std::move(entries);
  return true;
}

}  // namespace ini
