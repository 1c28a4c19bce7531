/*
 * Maps a --port value to a device path. A value with a slash passes through unchanged. Any other
 * value is unescaped ("\xNN" always, '-' to '/' only for the "dev-" form) and must then form a
 * plain absolute path.
 */
#include "serve/unit_instance.h"

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes "\xNN" (and, for a path, '-' into '/'); false with the reason for a broken escape.
bool unescape(const std::string& in, bool dashIsSlash, std::string* out, std::string* why) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '-' && dashIsSlash) {
      out->push_back('/');
    } else if (c == '\\') {
      // hi stays -1 unless three characters follow the backslash and the first is 'x'; "\x2d"
      // gives hi 2 and lo 13, so the byte is 45, '-'.
      const int hi = i + 3 < in.size() && in[i + 1] == 'x' ? hexDigit(in[i + 2]) : -1;
      const int lo = hi >= 0 ? hexDigit(in[i + 3]) : -1;
      if (lo < 0) {
        *why = "a backslash must start \\xNN (two hex digits)";
        return false;
      }
      const char byte = static_cast<char>(hi * 16 + lo);
      if (byte == '\0') {
        *why = "\\x00 cannot stand in a device name";
        return false;
      }
      out->push_back(byte);
      // Skips the x and both digits; the loop's ++i passes the last one.
      i += 3;
    } else {
      out->push_back(c);
    }
  }
  return true;
}

// An absolute path with no empty, "." or ".." part and no trailing slash, as systemd wants an
// unescaped path to be.
bool plainPath(const std::string& p) {
  if (p.size() < 2 || p[0] != '/' || p.back() == '/') return false;
  size_t start = 1;
  // The test start <= size lets the last part be checked too; "/dev/tty" yields "dev" and then
  // "tty".
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    const std::string part = p.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.size() > 255) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

bool PortDevice(const std::string& value, std::string* path, std::string* error) {
  // Empty means no port; a value with a slash is kept as written, without checks.
  if (value.empty() || value.find('/') != std::string::npos) {
    *path = value;
    return true;
  }
  // A "dev-" prefix marks the escaped-path form: "dev-ttyS0" unescapes to "dev/ttyS0" and becomes
  // "/dev/ttyS0".
  const bool escapedPath = value.rfind("dev-", 0) == 0;
  std::string name, why;
  if (!unescape(value, escapedPath, &name, &why)) {
    *error = "port: '" + value + "' is not a device name: " + why;
    return false;
  }
  const std::string full = escapedPath ? "/" + name : "/dev/" + name;
  if (!plainPath(full)) {
    *error = "port: '" + value + "' does not name a device (it would be '" + full +
             "'); give a name under /dev, a path, or the output of systemd-escape --path";
    return false;
  }
  *path = full;
  return true;
}
