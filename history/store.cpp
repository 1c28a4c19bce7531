/*
 * Buffers second rows and events from callers in a bounded queue and writes them to the history
 * store from one writer thread that owns its own connection. Callers lock the mutex only to
 * enqueue; the writer copies up to kMostPerTransaction entries out under the lock, writes them in
 * one transaction without the lock, then pops whatever was committed. After any failure the writer
 * drops the connection and opens it again on the next try, prunes rows older than the retention at
 * the first connect and then hourly, and logs failures at most once a minute. open starts the
 * thread; close, also called by the destructor, sets the stop flag and joins after a final write
 * attempt.
 */
#include "history/store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <chrono>
#include <ctime>
#include <vector>

#include "history/sql_database.h"

namespace history {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kLogEvery = std::chrono::minutes(1);   // failure lines at most this often
constexpr auto kPruneEvery = std::chrono::hours(1);
// Caps one transaction, so a large backlog is written in several commits: 45000 pending entries go
// as 20000, 20000 and 5000.
constexpr size_t kMostPerTransaction = 20000;         // catching up after an outage goes in steps

// A second written again (a restart within the second, a reconnect) replaces the row: one row
// per sensor and second.
const char kUpsertRow[] =
    "INSERT INTO history_seconds (sensor, second, count, min, max, mean, sum_squares,"
    " in_tolerance, set_point, tolerance, connected) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
    " ON CONFLICT (sensor, second) DO UPDATE SET count = excluded.count, min = excluded.min,"
    " max = excluded.max, mean = excluded.mean, sum_squares = excluded.sum_squares,"
    " in_tolerance = excluded.in_tolerance, set_point = excluded.set_point,"
    " tolerance = excluded.tolerance, connected = excluded.connected";
const char kInsertEvent[] =
    "INSERT INTO history_events (sensor, ms, kind, text) VALUES (?, ?, ?, ?)";

QString nextConnectionName() {
  static std::atomic<int> n{0};
  return QStringLiteral("orvex-history-writer-%1").arg(++n);
}

}  // namespace

std::unique_ptr<Store> Store::open(const StoreOptions& options, std::string* error) {
  Target target;
  if (!ParseTarget(options.target, &target, error)) return nullptr;
  // Only the path is checked here; the file and the schema are made later by the writer's writable
  // open.
  if (target.kind == Target::Kind::SQLite && !CheckSqlitePath(target.path, error)) return nullptr;
  if (options.days < 1) {
    *error = "history-days must be 1 or more";
    return nullptr;
  }
  std::unique_ptr<Store> store(new Store(options, target));
  // The thread gets the raw pointer; the Store must outlive it, which close() ensures by joining
  // before destruction completes.
  store->m_thread = std::thread([s = store.get()] { s->writerMain(); });
  return store;
}

Store::Store(const StoreOptions& options, const Target& target)
    : m_options(options), m_target(target) {}

Store::~Store() { close(); }

void Store::close() {
  stop();
  // joinable guards a second close, such as an explicit close followed by the destructor.
  if (m_thread.joinable()) m_thread.join();
}

void Store::stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  // The flag is set under the lock before the notify, so the writer's wait predicate cannot miss
  // it.
  m_wake.notify_one();
}

void Store::commitNow() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_kick = true;
  }
  m_wake.notify_one();
}

void Store::append(const std::string& sensor, const SecondRow& row) {
  Entry e;
  e.sensor = sensor;
  e.row = row;
  push(std::move(e));
}

void Store::record(const std::string& sensor, const Event& event) {
  Entry e;
  e.sensor = sensor;
  e.isEvent = true;
  e.event = event;
  push(std::move(e));
}

void Store::push(Entry&& entry) {
  // Held only to put the entry in: the writer copies its batch out before it touches the
  // database, so the polling thread never waits for a commit.
  std::lock_guard<std::mutex> lock(m_mutex);
  // A full queue loses its oldest entry; m_first counts every entry that has left the front, so
  // the writer can tell how many of a copied batch are still queued.
  if (m_queue.size() >= m_options.bound) {
    m_queue.pop_front();
    ++m_first;
    ++m_dropped;
  }
  m_queue.push_back(std::move(entry));
}

StoreCounts Store::counts() const {
  StoreCounts c;
  c.rows = m_rows;
  c.events = m_events;
  c.failures = m_failures;
  c.dropped = m_dropped;
  c.pruned = m_pruned;
  c.failing = m_failing;
  // Only the queue size needs the lock; the other counters are read without it.
  std::lock_guard<std::mutex> lock(m_mutex);
  c.pending = static_cast<long long>(m_queue.size());
  return c;
}

void Store::log(int priority, const std::string& text) const {
  if (m_options.log) m_options.log(priority, "history: " + text);
}

void Store::writerMain() {
  const QString name = nextConnectionName();
  bool open = false;
  bool broken = false;  // a connection to close before the next try
  std::string lastError;
  Clock::time_point lastFailureLog{};
  bool loggedFailure = false;
  Clock::time_point lastPrune{};
  bool pruned = false;
  // commitSeconds may be fractional: 2.5 becomes a wait of 2.5 s on the steady clock.
  const auto interval = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(m_options.commitSeconds));

  auto failed = [&](const std::string& why) {
    ++m_failures;
    m_failing = true;
    lastError = why;
    const auto now = Clock::now();
    // The first failure after a good write is always logged, later ones at most once per
    // kLogEvery.
    if (!loggedFailure || now - lastFailureLog >= kLogEvery) {
      const StoreCounts c = counts();
      log(3, "cannot write to " + m_target.display() + ": " + why + "; " +
                 std::to_string(c.failures) + " failed tries, " + std::to_string(c.pending) +
                 " entries kept for the next, " + std::to_string(c.dropped) + " dropped");
      lastFailureLog = now;
      loggedFailure = true;
    }
    // A connection that failed once is made again (a restarted server, a remounted disk),
    // closed only once no query of it is left in scope.
    broken = broken || open;
    open = false;
  };
  auto connect = [&]() {
    if (open) return true;
    if (broken) CloseDatabase(name);
    broken = false;
    std::string error;
    // Writable, so the schema is created or brought up to date on every (re)connect.
    if (!OpenDatabase(m_target, name, true, &error)) {
      failed(error);
      return false;
    }
    open = true;
    return true;
  };
  auto prune = [&]() {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    // The cutoff is wall-clock time minus the retention: with days 30, rows older than now minus
    // 2592000 seconds go, and events older than that times 1000 ms.
    const int64_t limit = static_cast<int64_t>(std::time(nullptr)) - int64_t{m_options.days} * 86400;
    long long deleted = 0;
    const struct {
      const char* sql;
      int64_t before;
    } deletes[] = {{"DELETE FROM history_seconds WHERE second < ?", limit},
                   {"DELETE FROM history_events WHERE ms < ?", limit * 1000}};
    for (const auto& d : deletes) {
      QSqlQuery q(db);
      q.prepare(QString::fromLatin1(d.sql));
      q.addBindValue(QVariant::fromValue<qlonglong>(d.before));
      if (!q.exec()) {
        failed("pruning: " + ErrorText(q.lastError()));
        return false;
      }
      // numRowsAffected can be -1 when unknown, so only positive counts are added.
      deleted += q.numRowsAffected() > 0 ? q.numRowsAffected() : 0;
    }
    m_pruned += deleted;
    if (deleted > 0)
      log(6, "deleted " + std::to_string(deleted) + " rows and events older than " +
                 std::to_string(m_options.days) + " days");
    return true;
  };
  // Writes the entries at the front of the queue in one transaction; false when it failed.
  auto commitBatch = [&](bool* more) {
    std::vector<Entry> batch;
    uint64_t base = 0;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      base = m_first;
      const size_t n = std::min(m_queue.size(), kMostPerTransaction);
      // Copied, not moved, so a failed transaction leaves every entry in the queue for the next
      // try.
      batch.assign(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(n));
      *more = m_queue.size() > n;
    }
    if (batch.empty()) return true;
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.transaction()) {
      failed(ErrorText(db.lastError()));
      return false;
    }
    QSqlQuery row(db), event(db);
    bool ok = row.prepare(QString::fromLatin1(kUpsertRow)) &&
              event.prepare(QString::fromLatin1(kInsertEvent));
    // A failed prepare stops the loop below before any exec, and its error becomes the reason.
    std::string why = ok ? "" : ErrorText(row.lastError().isValid() ? row.lastError() : event.lastError());
    long long rows = 0, events = 0;
    for (const Entry& e : batch) {
      if (!ok) break;
      const QString sensor = QString::fromStdString(e.sensor);
      if (e.isEvent) {
        event.bindValue(0, sensor);
        event.bindValue(1, QVariant::fromValue<qlonglong>(e.event.wallMs));
        event.bindValue(2, QString::fromStdString(e.event.kind));
        event.bindValue(3, QString::fromStdString(e.event.text));
        ok = event.exec();
        if (!ok) why = ErrorText(event.lastError());
        ++events;
      } else {
        const SecondRow& r = e.row;
        row.bindValue(0, sensor);
        row.bindValue(1, QVariant::fromValue<qlonglong>(r.second));
        row.bindValue(2, r.count);
        row.bindValue(3, int{r.min});
        row.bindValue(4, int{r.max});
        row.bindValue(5, r.mean);
        row.bindValue(6, r.sumSquares);
        row.bindValue(7, r.inTolerance);
        row.bindValue(8, int{r.setPoint});
        row.bindValue(9, int{r.tolerance});
        row.bindValue(10, r.connected ? 1 : 0);
        ok = row.exec();
        if (!ok) why = ErrorText(row.lastError());
        ++rows;
      }
    }
    // finish releases both statements before commit or rollback.
    row.finish();
    event.finish();
    if (ok && !db.commit()) {
      ok = false;
      why = ErrorText(db.lastError());
    }
    if (!ok) {
      db.rollback();
      failed(why);
      return false;
    }
    {
      // Entries dropped at the bound meanwhile have moved the front already.
      std::lock_guard<std::mutex> lock(m_mutex);
      // Example: base 100 and a batch of 50 give done 150; if 10 entries were dropped meanwhile,
      // m_first is already 110 and only 40 more are popped, never an entry added after the copy.
      const uint64_t done = base + batch.size();
      while (m_first < done && !m_queue.empty()) {
        m_queue.pop_front();
        ++m_first;
      }
    }
    m_rows += rows;
    m_events += events;
    // A success after failures logs once that writing resumed and re-arms the first-failure log.
    if (m_failing) {
      m_failing = false;
      const StoreCounts c = counts();
      log(6, "writing to " + m_target.display() + " again after " + std::to_string(c.failures) +
                 " failed tries; " + std::to_string(c.dropped) + " entries dropped in all");
      loggedFailure = false;
    }
    return true;
  };

  bool stopping = false;
  for (;;) {
    if (connect()) {
      if (!pruned || Clock::now() - lastPrune >= kPruneEvery) {
        // A failed prune is counted like a failed commit and waits for the next hour.
        lastPrune = Clock::now();
        pruned = true;
        prune();
      }
      bool more = true;
      // Stops when a batch fails (which clears open) or when the queue held no more than one
      // batch.
      while (open && more && commitBatch(&more)) {
      }
    }
    // The stop flag was read after the last wait, so one more connect-and-write pass runs before
    // the loop ends.
    if (stopping) break;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate returns at once if a kick or stop came while the writer was busy, so no
    // request waits a full interval.
    m_wake.wait_for(lock, interval, [this] { return m_stop || m_kick; });
    m_kick = false;
    stopping = m_stop;
  }
  const StoreCounts c = counts();
  if (c.pending > 0)
    log(3, std::to_string(c.pending) + " rows and events not written to " + m_target.display() +
               " at the end: " + lastError);
  // A broken connection was never closed by connect, so it is closed here too.
  if (open || broken) CloseDatabase(name);
  m_finished = true;
}

}  // namespace history
