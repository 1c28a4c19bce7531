/*
 * Keeps one fixed control-chart baseline per sensor in the history_baselines table and turns it
 * into control limits. WriteBaseline and ReadBaseline each open a connection under a fresh name
 * and use it inside an inner block, so that CloseDatabase runs only once every QSqlDatabase and
 * QSqlQuery copy is gone. The writable open brings the schema up to date, so the table exists for
 * writing; the read-only open cannot do that, so reading first checks for the table. StoredLimits
 * chains ReadBaseline with LimitsFromStore, which reads the stored range's second rows through
 * SqlReader and feeds their minute subgroups to spc::ComputeBaseline.
 */
#include "history/baseline_table.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

#include "core/spc_subgroups.h"
#include "history/sql_database.h"
#include "history/sql_reader.h"

namespace history {

namespace {

// Connection names must differ among the connections open at once; the atomic counter gives each
// call a new number, even when calls come from different threads.
QString nextName() {
  static std::atomic<int> n{0};
  return QStringLiteral("orvex-history-baseline-%1").arg(++n);
}

// Whether the store has the table: a read-only connection cannot add it, and inside a
// PostgreSQL transaction a failed query would spoil what follows.
bool hasTable(QSqlDatabase& db, bool postgres, std::string* error) {
  QSqlQuery q(db);
  const QString sql = postgres
      ? QStringLiteral("SELECT to_regclass('history_baselines') IS NOT NULL")
      : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'history_baselines'");
  if (!q.exec(sql) || !q.next()) {
    *error = "cannot read the history: " + ErrorText(q.lastError());
    return false;
  }
  // The SQLite count is 0 or 1 and the PostgreSQL check is a boolean, so both convert to the
  // answer directly; false with `error` untouched means the table is simply absent.
  return q.value(0).toBool();
}

}  // namespace

bool WriteBaseline(const std::string& text, const std::string& sensor,
                   const StoredBaseline& baseline, std::string* error) {
  Target target;
  if (!ParseTarget(text, &target, error)) return false;
  const QString name = nextName();
  // Writable, so OpenDatabase first adds the baseline table to a store of schema version 1.
  if (!OpenDatabase(target, name, true, error)) return false;
  bool ok = false;
  {
    // Passing false fetches the connection just opened without trying to open it again.
    QSqlDatabase db = QSqlDatabase::database(name, false);
    QSqlQuery q(db);
    // One row per sensor: replaced whole, so no half-written baseline is ever read.
    ok = db.transaction();
    if (ok) {
      q.prepare(QStringLiteral("DELETE FROM history_baselines WHERE sensor = ?"));
      q.addBindValue(QString::fromStdString(sensor));
      ok = q.exec();
    }
    if (ok) {
      q.prepare(QStringLiteral("INSERT INTO history_baselines (sensor, from_second, to_second,"
                               " set_at) VALUES (?, ?, ?, ?)"));
      q.addBindValue(QString::fromStdString(sensor));
      q.addBindValue(QVariant::fromValue<qlonglong>(baseline.from));
      q.addBindValue(QVariant::fromValue<qlonglong>(baseline.to));
      q.addBindValue(QVariant::fromValue<qlonglong>(baseline.setAt));
      ok = q.exec();
    }
    // When the transaction itself could not start, the query holds no error, so the connection's
    // error is reported instead.
    if (!ok) {
      *error = "cannot write the baseline: " +
               ErrorText(q.lastError().isValid() ? q.lastError() : db.lastError());
      db.rollback();
    } else if (!db.commit()) {
      *error = "cannot write the baseline: " + ErrorText(db.lastError());
      ok = false;
    }
  }
  // Runs after the block has destroyed `db` and `q`, as CloseDatabase requires.
  CloseDatabase(name);
  return ok;
}

// `out` is reset first, so every failure path leaves found false.
bool ReadBaseline(const std::string& text, const std::string& sensor, StoredBaseline* out,
                  std::string* error) {
  *out = StoredBaseline();
  Target target;
  if (!ParseTarget(text, &target, error)) return false;
  const QString name = nextName();
  if (!OpenDatabase(target, name, false, error)) return false;
  bool ok = false;
  {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    const bool postgres = target.kind == Target::Kind::PostgreSQL;
    std::string why;
    if (hasTable(db, postgres, &why)) {
      QSqlQuery q(db);
      q.prepare(QStringLiteral("SELECT from_second, to_second, set_at FROM history_baselines"
                               " WHERE sensor = ?"));
      q.addBindValue(QString::fromStdString(sensor));
      if (!q.exec()) {
        *error = "cannot read the baseline: " + ErrorText(q.lastError());
      } else {
        ok = true;
        // sensor is the table's primary key, so there is at most one row; no row leaves found
        // false and still returns true.
        if (q.next()) {
          out->found = true;
          out->from = q.value(0).toLongLong();
          out->to = q.value(1).toLongLong();
          out->setAt = q.value(2).toLongLong();
        }
      }
    } else if (why.empty()) {
      ok = true;  // a store from before baselines were kept: none fixed
    } else {
      *error = why;
    }
  }
  CloseDatabase(name);
  return ok;
}

bool LimitsFromStore(const std::string& target, const std::string& sensor, int64_t from,
                     int64_t to, spc::Limits* out, std::string* error) {
  // The reader opens its own read-only connection and closes it when the unique_ptr goes out of
  // scope at return.
  std::unique_ptr<SqlReader> reader = SqlReader::open(target, sensor, error);
  std::vector<SecondRow> rows;
  if (!reader || !reader->seconds(from, to, &rows, error)) return false;
  spc::BaselineRange range;
  range.fixed = true;
  range.from = from;
  range.to = to;
  // Marks the range as fixed, so the limits come from exactly [from, to).
  return spc::ComputeBaseline(spc::MinuteSubgroups(rows), range, out, error);
}

// `found` is set before the limits are computed: a stored baseline whose rows give no limits
// returns false with `found` true.
bool StoredLimits(const std::string& target, const std::string& sensor, bool* found,
                  spc::Limits* out, std::string* error) {
  StoredBaseline stored;
  if (!ReadBaseline(target, sensor, &stored, error)) return false;
  *found = stored.found;
  if (!stored.found) return true;
  if (LimitsFromStore(target, sensor, stored.from, stored.to, out, error)) return true;
  *error = "the stored baseline gives no limits: " + *error;
  return false;
}

}  // namespace history
