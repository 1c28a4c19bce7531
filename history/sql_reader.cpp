/*
 * Reads one sensor's second rows and events from a history store over a read-only connection that
 * each SqlReader owns by name. open parses the target, picks a connection name unique for this
 * process from an atomic counter and opens it read-only, returning null with the reason if any
 * step fails; the destructor closes and removes that connection. Each read builds a forward-only
 * query on the named connection, binds the sensor and the half-open time range, and fills `out`
 * only after the query has run.
 */
#include "history/sql_reader.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

#include "history/sql_database.h"

namespace history {

std::unique_ptr<SqlReader> SqlReader::open(const std::string& text, const std::string& sensor,
                                           std::string* error) {
  Target target;
  if (!ParseTarget(text, &target, error)) return nullptr;
  static std::atomic<int> n{0};
  const QString name = QStringLiteral("orvex-history-reader-%1").arg(++n);
  if (!OpenDatabase(target, name, false, error)) return nullptr;
  // The constructor is private, so open is the only way to get a reader, and each reader has an
  // open connection.
  return std::unique_ptr<SqlReader>(new SqlReader(name, sensor));
}

SqlReader::~SqlReader() { CloseDatabase(m_name); }

bool SqlReader::seconds(int64_t from, int64_t to, std::vector<SecondRow>* out,
                        std::string* error) {
  // Forward-only, since each row is read once in order; the query is local, so no copy of the
  // connection outlives the call before the destructor closes it.
  QSqlQuery q(QSqlDatabase::database(m_name, false));
  q.setForwardOnly(true);
  const bool prepared = q.prepare(QStringLiteral(
      "SELECT second, count, min, max, mean, sum_squares, in_tolerance, set_point, tolerance,"
      " connected FROM history_seconds WHERE sensor = ? AND second >= ? AND second < ?"
      " ORDER BY second"));
  q.addBindValue(QString::fromStdString(m_sensor));
  q.addBindValue(QVariant::fromValue<qlonglong>(from));
  q.addBindValue(QVariant::fromValue<qlonglong>(to));
  // A file that is no database, or holds no history, fails here already.
  if (!prepared || !q.exec()) {
    *error = "cannot read the history: " + ErrorText(q.lastError());
    return false;
  }
  // Cleared only after a successful exec, so a failed read leaves `out` as it was.
  out->clear();
  while (q.next()) {
    SecondRow r;
    r.second = q.value(0).toLongLong();
    r.count = q.value(1).toInt();
    // The stored integers are cast to uint16_t; values outside 0..65535 wrap.
    r.min = static_cast<uint16_t>(q.value(2).toInt());
    r.max = static_cast<uint16_t>(q.value(3).toInt());
    r.mean = q.value(4).toDouble();
    r.sumSquares = q.value(5).toDouble();
    r.inTolerance = q.value(6).toInt();
    r.setPoint = static_cast<uint16_t>(q.value(7).toInt());
    r.tolerance = static_cast<uint16_t>(q.value(8).toInt());
    r.connected = q.value(9).toInt() != 0;
    out->push_back(r);
  }
  // An error here means the row loop stopped partway; `out` then holds only the rows read before
  // it.
  if (q.lastError().isValid()) {
    *error = "cannot read the history: " + ErrorText(q.lastError());
    return false;
  }
  return true;
}

bool SqlReader::events(int64_t from, int64_t to, std::vector<Event>* out, std::string* error) {
  QSqlQuery q(QSqlDatabase::database(m_name, false));
  q.setForwardOnly(true);
  const bool prepared = q.prepare(QStringLiteral("SELECT ms, kind, text FROM history_events"
                           " WHERE sensor = ? AND ms >= ? AND ms < ? ORDER BY ms"));
  q.addBindValue(QString::fromStdString(m_sensor));
  q.addBindValue(QVariant::fromValue<qlonglong>(from * 1000));
  // The table stores event times in milliseconds, so the bounds in seconds are scaled: from 10 and
  // to 20 select ms in [10000, 20000).
  q.addBindValue(QVariant::fromValue<qlonglong>(to * 1000));
  if (!prepared || !q.exec()) {
    *error = "cannot read the history's events: " + ErrorText(q.lastError());
    return false;
  }
  out->clear();
  while (q.next()) {
    Event e;
    e.wallMs = q.value(0).toLongLong();
    e.kind = q.value(1).toString().toStdString();
    e.text = q.value(2).toString().toStdString();
    out->push_back(e);
  }
  if (q.lastError().isValid()) {
    *error = "cannot read the history's events: " + ErrorText(q.lastError());
    return false;
  }
  return true;
}

}  // namespace history
