// One Qt SQL connection to a history target (QSQLITE or QPSQL) and the schema both share.
// Each connection belongs to the thread that opened it. Failures are false with a reason.
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <string>

#include "history/store_target.h"

namespace history {

// The schema this program writes; a store with a higher version is refused, not changed.
// A store of version 1 is brought to 2 by adding the baseline table.
constexpr int kSchemaVersion = 2;

// Opens `target` on a new connection named `name`. Writable: SQLite in WAL mode with
// synchronous=NORMAL (a commit survives a crash of the program; a power cut may take the
// last ones), the file created 0600 when missing, the schema created when missing.
// Read-only: the file must exist; the PostgreSQL session reads only. On failure the connection
// is removed again.
bool OpenDatabase(const Target& target, const QString& name, bool writable, std::string* error);
// Closes and removes the connection `name` (call with no QSqlDatabase of it left in scope).
void CloseDatabase(const QString& name);

// The text of the database's last error for a message: driver and database text in one line.
std::string ErrorText(const QSqlError& error);

}  // namespace history
