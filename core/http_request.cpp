/*
 * Parses the head of an HTTP/1.x request from a byte buffer that may still be filling. ParseHead
 * first finds the empty line that ends the head within the limit. It then splits the request line,
 * percent-decodes the path, hands the query to ParseQuery and collects the headers into a map
 * under lower-case names. From the merged headers it derives the body length, keep-alive and the
 * WebSocket upgrade. ReasonPhrase stands apart and serves when building responses.
 */
#include "core/http_request.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace http {

namespace {

// RFC 9110's token characters: method and header names.
bool isToken(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!(std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c))) return false;
  return true;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

bool hasWord(const std::string& list, const std::string& word) {
  const std::string l = lower(list);
  size_t start = 0;
  // The <= also compares an empty last item after a trailing comma. `word` must be given in lower
  // case, since only the list is lowered.
  while (start <= l.size()) {
    size_t comma = l.find(',', start);
    if (comma == std::string::npos) comma = l.size();
    if (trimmed(l.substr(start, comma - start)) == word) return true;
    start = comma + 1;
  }
  return false;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool decode(const std::string& in, bool plusIsSpace, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%') {
      // A '%' needs two more bytes: "%4" at the end fails, while "x%20y" gives "x y".
      if (i + 2 >= in.size()) return false;
      const int hi = hexDigit(in[i + 1]), lo = hexDigit(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out->push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      // plusIsSpace is false for the path, where '+' stays a plus, and true for the query.
      out->push_back(plusIsSpace && in[i] == '+' ? ' ' : in[i]);
    }
  }
  return true;
}

}  // namespace

bool ParseQuery(const std::string& text, std::map<std::string, std::string>* out) {
  size_t start = 0;
  while (start < text.size()) {
    size_t amp = text.find('&', start);
    if (amp == std::string::npos) amp = text.size();
    const std::string pair = text.substr(start, amp - start);
    start = amp + 1;
    // Empty pieces, as in "a=1&&b=2", are skipped. A name without '=' gets an empty value, and a
    // later name overwrites an earlier one in `out`, which is not cleared first.
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    std::string name, value;
    if (!decode(pair.substr(0, eq), true, &name)) return false;
    if (eq != std::string::npos && !decode(pair.substr(eq + 1), true, &value)) return false;
    (*out)[name] = value;
  }
  return true;
}

HeadResult ParseHead(const char* data, size_t size, size_t limit, RequestHead* out,
                     size_t* headBytes, std::string* why) {
  // Empty lines before a request are allowed (RFC 9112 2.2); they still count to the limit.
  size_t begin = 0;
  while (begin + 1 < size && data[begin] == '\r' && data[begin + 1] == '\n') begin += 2;
  const char* end = nullptr;
  // The bound i + 4 <= limit puts the whole terminator, leading empty lines included, inside the
  // first `limit` bytes.
  for (size_t i = begin; i + 3 < size && i + 4 <= limit; ++i)
    if (std::memcmp(data + i, "\r\n\r\n", 4) == 0) {
      end = data + i;
      break;
    }
  if (!end) {
    // With no terminator inside the limit, one could only come after it.
    if (size >= limit) return HeadResult::TooLarge;
    // A bare LF or a control byte in what came so far will never become a good head.
    for (size_t i = begin; i < size; ++i) {
      const unsigned char c = data[i];
      if ((c < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7f) {
        *why = "a control byte in the request head";
        return HeadResult::Malformed;
      }
    }
    return HeadResult::Incomplete;
  }
  const std::string head(data + begin, end);
  *headBytes = static_cast<size_t>(end - data) + 4;
  RequestHead r;
  size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  // method SP target SP HTTP/1.x
  const size_t s1 = requestLine.find(' ');
  const size_t s2 = s1 == std::string::npos ? s1 : requestLine.find(' ', s1 + 1);
  // Exactly two spaces. A third, for example from a raw space in the target, fails.
  if (s2 == std::string::npos || requestLine.find(' ', s2 + 1) != std::string::npos) {
    *why = "the request line is not METHOD TARGET VERSION";
    return HeadResult::Malformed;
  }
  r.method = requestLine.substr(0, s1);
  const std::string target = requestLine.substr(s1 + 1, s2 - s1 - 1);
  const std::string version = requestLine.substr(s2 + 1);
  if (!isToken(r.method)) {
    *why = "the method is not a token";
    return HeadResult::Malformed;
  }
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    *why = "not HTTP/1.0 or HTTP/1.1";
    return HeadResult::Malformed;
  }
  // The target must start with '/', so absolute-form and "*" targets fail. Bytes at or below space
  // and from DEL up are refused before any decoding.
  if (target.empty() || target[0] != '/' ||
      std::any_of(target.begin(), target.end(),
                  [](unsigned char c) { return c <= 0x20 || c >= 0x7f; })) {
    *why = "the target is not a path";
    return HeadResult::Malformed;
  }
  const size_t q = target.find('?');
  if (!decode(target.substr(0, q), false, &r.path) ||
      r.path.find('\0') != std::string::npos ||
      (q != std::string::npos && !ParseQuery(target.substr(q + 1), &r.query))) {
    *why = "a bad percent escape in the target";
    return HeadResult::Malformed;
  }
  while (lineEnd != std::string::npos) {
    const size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    // The last header line has no CRLF after it, so it runs to the end of the head.
    const std::string line = head.substr(start, lineEnd == std::string::npos ? lineEnd : lineEnd - start);
    const size_t colon = line.find(':');
    // A folded continuation line starts with a blank, which is no token character, so it fails
    // here.
    if (colon == std::string::npos || !isToken(line.substr(0, colon))) {
      *why = "a header line without a name and a colon";
      return HeadResult::Malformed;
    }
    const std::string value = trimmed(line.substr(colon + 1));
    if (std::any_of(value.begin(), value.end(), [](unsigned char c) {
          return (c < 0x20 && c != '\t') || c == 0x7f;
        })) {
      *why = "a control byte in a header";
      return HeadResult::Malformed;
    }
    std::string& slot = r.headers[lower(line.substr(0, colon))];
    // Repeats are joined. Two "Content-Length: 5" lines become "5, 5", which the number check
    // below refuses.
    slot = slot.empty() ? value : slot + ", " + value;
  }
  const auto length = r.headers.find("content-length");
  if (length != r.headers.end()) {
    const std::string& v = length->second;
    // At most 18 digits keeps stoll inside long long.
    if (v.empty() || v.size() > 18 || v.find_first_not_of("0123456789") != std::string::npos) {
      *why = "Content-Length is not a number";
      return HeadResult::Malformed;
    }
    r.contentLength = std::stoll(v);
  }
  // Transfer-Encoding overrides any Content-Length.
  if (r.headers.count("transfer-encoding")) r.contentLength = -1;
  const std::string connection = r.headers.count("connection") ? r.headers["connection"] : "";
  // HTTP/1.1 keeps the connection unless close is listed; HTTP/1.0 keeps it only when keep-alive
  // is listed.
  r.keepAlive = version == "HTTP/1.1" ? !hasWord(connection, "close")
                                      : hasWord(connection, "keep-alive");
  r.webSocket = r.headers.count("upgrade") && hasWord(r.headers["upgrade"], "websocket") &&
                hasWord(connection, "upgrade");
  *out = r;
  return HeadResult::Complete;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

}  // namespace http
