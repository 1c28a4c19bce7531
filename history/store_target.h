// Where the history lives on this machine: the checks on a SQLite file path and the default
// file. A failure is false with the reason.
#pragma once
#include <string>

#include "core/history_target.h"

namespace history {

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
