#include "core/history_target.h"

#include <cstdlib>
#include <cstring>

namespace history {

namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}
bool allNameChars(const std::string& s) {
  for (char c : s)
    if (!isNameChar(c)) return false;
  // An empty name fails even though the loop found no bad character.
  return !s.empty();
}

bool parsePostgres(const std::string& rest, Target* t, std::string* error) {
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) {
    *error = "a PostgreSQL address needs a database: postgresql://[user@]host[:port]/dbname";
    return false;
  }
  std::string authority = rest.substr(0, slash);
  const std::string db = rest.substr(slash + 1);
  // rfind takes the last '@', so an '@' inside the user part stays in the user and then fails the
  // character check.
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    const std::string user = authority.substr(0, at);
    if (user.find(':') != std::string::npos) {
      // Not repeated: what follows the colon is a password.
      *error = "a password does not belong in the history address (it would end up in logs "
               "and process lists): put it in ~/.pgpass or the file PGPASSFILE names";
      return false;
    }
    if (!allNameChars(user)) {
      *error = "the PostgreSQL user may hold only A-Z a-z 0-9 _ - .";
      return false;
    }
    t->user = user;
    authority = authority.substr(at + 1);
  }
  std::string port;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) {
      *error = "the IPv6 address of the PostgreSQL server has no closing ']'";
      return false;
    }
    // The brackets are dropped here; display puts them back around any host holding ':'.
    t->host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') {
        *error = "only :PORT may follow the server's address";
        return false;
      }
      port = authority.substr(close + 2);
    }
    // Only hex digits, ':' and '.' pass, so a name such as "[localhost]" fails.
    if (t->host.empty() || t->host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) {
      *error = "not an IPv6 address between [ and ]";
      return false;
    }
  } else {
    const size_t colon = authority.find(':');
    t->host = authority.substr(0, colon);
    if (colon != std::string::npos) port = authority.substr(colon + 1);
    if (!allNameChars(t->host)) {
      *error = "the PostgreSQL server must be a host name or address (A-Z a-z 0-9 - .)";
      return false;
    }
  }
  // A colon with nothing after it, as in "host:/db", fails instead of keeping the default 5432.
  if (!port.empty() || authority.find(':') != std::string::npos) {
    // At most five digits keeps atoi inside int before the range check.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::atoi(port.c_str()) < 1 || std::atoi(port.c_str()) > 65535) {
      *error = "the PostgreSQL port must be a number from 1 to 65535";
      return false;
    }
    t->port = std::atoi(port.c_str());
  }
  // db is everything after the first '/', so "db?sslmode=x" or "db/x" fails here.
  if (!allNameChars(db)) {
    *error = "the PostgreSQL database name may hold only A-Z a-z 0-9 _ - . (no options after it)";
    return false;
  }
  t->database = db;
  t->kind = Target::Kind::PostgreSQL;
  return true;
}

}  // namespace

std::string Target::display() const {
  if (kind == Kind::SQLite) return path;
  const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return "postgresql://" + (user.empty() ? "" : user + "@") + h + ":" + std::to_string(port) +
         "/" + database;
}

bool ParseTarget(const std::string& text, Target* out, std::string* error) {
  Target t;
  // rfind from position 0 matches only at the start, which makes it a prefix test.
  for (const char* scheme : {"postgresql://", "postgres://"}) {
    if (text.rfind(scheme, 0) == 0) {
      if (!parsePostgres(text.substr(std::strlen(scheme)), &t, error)) return false;
      *out = t;
      return true;
    }
  }
  // Any other scheme is refused instead of becoming a file path that looks like a URL.
  if (text.find("://") != std::string::npos) {
    *error = "a history address is a file path or postgresql://[user@]host[:port]/dbname";
    return false;
  }
  if (text.empty()) {
    *error = "no history file given";
    return false;
  }
  // Bytes are read unsigned, so bytes above 0x7F pass and only C0 controls and DEL are refused.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) {
      *error = "the history file name holds a control character";
      return false;
    }
  t.path = text;
  *out = t;
  return true;
}

}  // namespace history
