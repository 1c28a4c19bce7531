// Where the history lives, as text: a SQLite file path or
// postgresql://[user@]host[:port]/dbname. Parsing only; a failure is false with a reason that
// never repeats a password given by mistake. Pure: no Qt, no file.
#pragma once
#include <string>

namespace history {

struct Target {
  enum class Kind { SQLite, PostgreSQL };
  Kind kind = Kind::SQLite;
  std::string path;      // SQLite: the database file
  std::string user;      // PostgreSQL: empty = the operating-system user, as libpq does
  std::string host;
  int port = 5432;
  std::string database;
  // For logs and messages: the path, or the address without any secret.
  std::string display() const;
};

// "off" is not a target: the caller decides what it means. The password of a PostgreSQL role
// comes from libpq's own sources (~/.pgpass, PGPASSFILE), never from the address.
bool ParseTarget(const std::string& text, Target* out, std::string* error);

}  // namespace history
