// Where the history lives: a SQLite file path or postgresql://[user@]host[:port]/dbname.
// Parsing and the checks on a file path; a failure is false with a reason that never repeats a
// password given by mistake.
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

// A SQLite target may be written: its folder exists, and the file, when there, is a regular
// file reached without a symbolic link (a link, pipe, device or folder there is refused, so
// the service never writes through a name someone else placed).
bool CheckSqlitePath(const std::string& path, std::string* error);
// Creates the file (mode 0600) when it is not there yet, without following a link.
bool CreateSqliteFile(const std::string& path, std::string* error);

// $STATE_DIRECTORY (the unit's own, given by systemd) when set, else $XDG_STATE_HOME/orvex-zevor,
// else ~/.local/state/orvex-zevor.
std::string DefaultFolder();
// DefaultFolder()/history.sqlite.
std::string DefaultTarget();

}  // namespace history
