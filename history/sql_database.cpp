#include "history/sql_database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <unistd.h>

namespace history {

namespace {

// Bound types and names that mean the same in SQLite and PostgreSQL: BIGINT for the seconds
// and milliseconds since 1970, DOUBLE PRECISION for the sums, INTEGER 0/1 for connected.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS history_schema (version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS history_seconds ("
    " sensor TEXT NOT NULL, second BIGINT NOT NULL, count INTEGER NOT NULL,"
    " min INTEGER NOT NULL, max INTEGER NOT NULL, mean DOUBLE PRECISION NOT NULL,"
    " sum_squares DOUBLE PRECISION NOT NULL, in_tolerance INTEGER NOT NULL,"
    " set_point INTEGER NOT NULL, tolerance INTEGER NOT NULL, connected INTEGER NOT NULL,"
    " PRIMARY KEY (sensor, second))",
    "CREATE TABLE IF NOT EXISTS history_events ("
    " sensor TEXT NOT NULL, ms BIGINT NOT NULL, kind TEXT NOT NULL, text TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS history_events_by_time ON history_events (sensor, ms)",
    // Retention deletes by time alone, over every sensor of the store.
    "CREATE INDEX IF NOT EXISTS history_seconds_by_time ON history_seconds (second)",
    // Version 2: the baseline the user fixed for a sensor's control chart, one per sensor.
    // Going from 1 to 2 only adds this table.
    "CREATE TABLE IF NOT EXISTS history_baselines ("
    " sensor TEXT NOT NULL PRIMARY KEY, from_second BIGINT NOT NULL, to_second BIGINT NOT NULL,"
    " set_at BIGINT NOT NULL)",
};

// An arbitrary constant of this program's own, the key of the lock above.
constexpr qint64 kSchemaLockKey = 0x4f525658;  // "ORVX"

bool run(QSqlDatabase& db, const QString& sql, std::string* error) {
  QSqlQuery q(db);
  if (!q.exec(sql)) {
    *error = ErrorText(q.lastError());
    return false;
  }
  return true;
}

// The version the store holds, 0 when it has no schema yet (or it cannot be read). Asks
// whether the table is there first: inside a PostgreSQL transaction a failed query would
// spoil the rest of it.
int storedVersion(QSqlDatabase& db, bool postgres) {
  QSqlQuery q(db);
  const QString exists = postgres
      ? QStringLiteral("SELECT to_regclass('history_schema') IS NOT NULL")
      : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'history_schema'");
  if (!q.exec(exists) || !q.next() || !q.value(0).toBool()) return 0;
  if (!q.exec(QStringLiteral("SELECT MAX(version) FROM history_schema")) || !q.next() ||
      q.value(0).isNull())
    return 0;
  return q.value(0).toInt();
}

bool createSchema(QSqlDatabase& db, std::string* error) {
  if (!db.transaction()) {
    *error = ErrorText(db.lastError());
    return false;
  }
  bool ok = true;
  for (const char* sql : kSchema) {
    if (!ok) break;
    ok = run(db, QString::fromLatin1(sql), error);
  }
  int version = 0;
  if (ok) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM history_schema"))) {
      *error = ErrorText(q.lastError());
      ok = false;
    } else if (q.next() && !q.value(0).isNull()) {
      version = q.value(0).toInt();
    }
  }
  if (ok && version < kSchemaVersion) {
    // A new store, or an older one whose missing tables the statements above just made.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO history_schema (version) VALUES (?)"));
    q.addBindValue(kSchemaVersion);
    if (!q.exec()) {
      *error = ErrorText(q.lastError());
      ok = false;
    }
  } else if (ok && version > kSchemaVersion) {
    *error = "the store holds history of schema version " + std::to_string(version) +
             ", newer than this program's " + std::to_string(kSchemaVersion);
    ok = false;
  }
  if (ok && !db.commit()) {
    *error = ErrorText(db.lastError());
    ok = false;
  }
  if (!ok) db.rollback();
  return ok;
}

bool ensureSchema(QSqlDatabase& db, bool postgres, std::string* error) {
  // A store in use is not touched: CREATE INDEX, even of one that exists, waits for a lock on
  // its table, and would deadlock with another sensor's writer in the middle of a commit.
  int present = storedVersion(db, postgres);
  std::string ignored;
  // Several services starting at once against one PostgreSQL would race in CREATE ... IF NOT
  // EXISTS: they take turns. The lock is the session's, so that the check after it runs in a
  // transaction of its own, which sees the tables the one before has made.
  const bool locked = postgres && present != kSchemaVersion;
  if (locked) {
    if (!run(db, QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kSchemaLockKey), error))
      return false;
    present = storedVersion(db, postgres);
  }
  bool ok = true;
  if (present > kSchemaVersion) {
    *error = "the store holds history of schema version " + std::to_string(present) +
             ", newer than this program's " + std::to_string(kSchemaVersion);
    ok = false;
  } else if (present < kSchemaVersion) {
    ok = createSchema(db, error);
  }
  if (locked)
    run(db, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kSchemaLockKey), &ignored);
  return ok;
}

}  // namespace

std::string ErrorText(const QSqlError& error) {
  QString text = error.databaseText();
  if (!error.driverText().isEmpty() && error.driverText() != text)
    text = error.driverText() + (text.isEmpty() ? QString() : QStringLiteral(": ") + text);
  text = text.simplified();
  return text.isEmpty() ? "unknown database error" : text.toStdString();
}

bool OpenDatabase(const Target& target, const QString& name, bool writable, std::string* error) {
  const bool sqlite = target.kind == Target::Kind::SQLite;
  if (sqlite) {
    if (!CheckSqlitePath(target.path, error)) return false;
    if (writable && !CreateSqliteFile(target.path, error)) return false;
    if (!writable && ::access(target.path.c_str(), F_OK) != 0) {
      *error = "no history at " + target.path;
      return false;
    }
  }
  bool ok = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE")
                                                       : QStringLiteral("QPSQL"), name);
    if (!db.isValid()) {
      *error = std::string("the Qt SQL driver for ") + (sqlite ? "SQLite" : "PostgreSQL") +
               " is not installed";
    } else {
      if (sqlite) {
        db.setDatabaseName(QString::fromStdString(target.path));
        // Another connection (the reader, a second service) may hold the file a moment.
        db.setConnectOptions(writable ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY"));
      } else {
        db.setHostName(QString::fromStdString(target.host));
        db.setPort(target.port);
        db.setDatabaseName(QString::fromStdString(target.database));
        if (!target.user.empty()) db.setUserName(QString::fromStdString(target.user));
        // No password is set: libpq takes it from ~/.pgpass or PGPASSFILE itself.
        // A server that vanished without a word (a cable pulled) is noticed within seconds,
        // not after TCP's quarter of an hour: the writer's next try and the last commit at
        // a stop stay within the unit's stop timeout.
        db.setConnectOptions(QStringLiteral(
            "connect_timeout=3;application_name=orvex-zevor;keepalives_idle=10;"
            "keepalives_interval=3;keepalives_count=3;tcp_user_timeout=4000"));
      }
      if (!db.open()) {
        *error = "cannot open " + target.display() + ": " + ErrorText(db.lastError());
      } else if (sqlite && writable &&
                 !(run(db, QStringLiteral("PRAGMA journal_mode=WAL"), error) &&
                   run(db, QStringLiteral("PRAGMA synchronous=NORMAL"), error))) {
        *error = target.display() + ": " + *error;
      } else if (!sqlite && !writable &&
                 !run(db, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"), error)) {
        *error = target.display() + ": " + *error;
      } else if (!sqlite && !run(db, QStringLiteral("SET client_min_messages = warning"), error)) {
        // "relation already exists, skipping" each start is no news for the log.
        *error = target.display() + ": " + *error;
      } else if (writable && !ensureSchema(db, !sqlite, error)) {
        *error = target.display() + ": " + *error;
      } else {
        ok = true;
      }
      if (!ok) db.close();
    }
  }
  if (!ok) QSqlDatabase::removeDatabase(name);
  return ok;
}

void CloseDatabase(const QString& name) {
  {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(name);
}

}  // namespace history
