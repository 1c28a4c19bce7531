// The history store on SQLite and on a PostgreSQL 15 server the test starts itself: what is
// written survives reopening, a second written twice stays one row, retention deletes only what
// is older than its limit, and a store that cannot be written (a full disk, a server gone)
// fails loudly, keeps every entry and writes it all once it can again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "history/sql_reader.h"
#include "history/store.h"
#include "tests/support/postgres_server.h"
#include "tests/support/temp_dir.h"

namespace {

using history::SecondRow;

template <typename Condition>
bool waitFor(Condition done, double seconds = 60.0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

SecondRow row(int64_t second, int count, uint16_t mv = 100) {
  SecondRow r;
  r.second = second;
  r.count = count;
  r.min = static_cast<uint16_t>(mv - 1);
  r.max = static_cast<uint16_t>(mv + 2);
  r.mean = mv + 0.25;
  r.sumSquares = 1.0 * mv * mv * count;
  r.inTolerance = count / 2;
  r.setPoint = 100;
  r.tolerance = 7;
  r.connected = count % 3 != 0;
  return r;
}

void expectSame(const SecondRow& got, const SecondRow& want) {
  EXPECT_EQ(got.second, want.second);
  EXPECT_EQ(got.count, want.count);
  EXPECT_EQ(got.min, want.min);
  EXPECT_EQ(got.max, want.max);
  EXPECT_DOUBLE_EQ(got.mean, want.mean);
  EXPECT_DOUBLE_EQ(got.sumSquares, want.sumSquares);
  EXPECT_EQ(got.inTolerance, want.inTolerance);
  EXPECT_EQ(got.setPoint, want.setPoint);
  EXPECT_EQ(got.tolerance, want.tolerance);
  EXPECT_EQ(got.connected, want.connected);
}

enum class Backend { SQLite, PostgreSQL };

class HistoryStore : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::SQLite) {
      m_target = m_dir.file("history.sqlite");
      return;
    }
    if (!PostgresServer::available()) GTEST_SKIP() << "PostgreSQL 15 is not installed";
    m_pg = std::make_unique<PostgresServer>();
    std::string error;
    ASSERT_TRUE(m_pg->start(&error)) << error;
    ::setenv("PGPASSFILE", m_pg->pgpass().c_str(), 1);
    m_target = m_pg->target();
  }

  std::unique_ptr<history::Store> open(int days = 90, size_t bound = 86400) {
    history::StoreOptions o;
    o.target = m_target;
    o.days = days;
    o.bound = bound;
    o.commitSeconds = 0.2;
    o.log = [this](int, const std::string& text) {
      std::lock_guard<std::mutex> lock(m_logMutex);
      m_log += text + "\n";
    };
    std::string error;
    auto store = history::Store::open(o, &error);
    EXPECT_TRUE(store) << error;
    return store;
  }
  std::vector<SecondRow> rows(const std::string& sensor, int64_t from = 0,
                              int64_t to = int64_t{1} << 40) {
    std::string error;
    auto reader = history::SqlReader::open(m_target, sensor, &error);
    EXPECT_TRUE(reader) << error;
    std::vector<SecondRow> out;
    if (reader) {
      EXPECT_TRUE(reader->seconds(from, to, &out, &error)) << error;
    }
    return out;
  }
  std::vector<history::Event> events(const std::string& sensor) {
    std::string error;
    auto reader = history::SqlReader::open(m_target, sensor, &error);
    std::vector<history::Event> out;
    if (reader) {
      EXPECT_TRUE(reader->events(0, int64_t{1} << 40, &out, &error)) << error;
    }
    return out;
  }
  std::string log() {
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_log;
  }

  // The store cannot write: the file may grow no further (SIGXFSZ ignored, so the write fails
  // with EFBIG as on a full disk), or the server is stopped.
  void breakStore() {
    if (GetParam() == Backend::PostgreSQL) {
      m_pg->stop();
      return;
    }
    ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &m_savedLimit), 0);
    rlimit small = m_savedLimit;
    small.rlim_cur = 0;
    for (const char* suffix : {"", "-wal"}) {
      struct stat st {};
      if (::stat((m_target + suffix).c_str(), &st) == 0)
        small.rlim_cur = std::max<rlim_t>(small.rlim_cur, static_cast<rlim_t>(st.st_size));
    }
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  }
  void mendStore() {
    if (GetParam() == Backend::PostgreSQL) {
      std::string error;
      ASSERT_TRUE(m_pg->resume(&error)) << error;
      return;
    }
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &m_savedLimit), 0);
  }

  TempDir m_dir;
  std::unique_ptr<PostgresServer> m_pg;
  std::string m_target;
  std::mutex m_logMutex;
  std::string m_log;
  rlimit m_savedLimit{};
};

TEST_P(HistoryStore, RowsSurviveReopeningAndASecondWrittenTwiceStaysOneRow) {
  const int64_t t0 = 1'800'000'000;
  {
    auto store = open();
    ASSERT_TRUE(store);
    for (int i = 0; i < 50; ++i) store->append("line3", row(t0 + i, 10 + i));
    store->append("line4", row(t0, 99, 500));  // another sensor, the same second
    store->append("line3", row(t0 + 7, 1, 300));  // second t0+7 once more: replaces the first
    store->record("line3", {t0 * 1000 + 5, "lost", "no answer from /dev/ttyUSB0"});
    store->record("line3", {t0 * 1000 + 2500, "connected", "O'Brien \"quoted\"; DROP TABLE x"});
    ASSERT_TRUE(waitFor([&] { return store->counts().rows == 52; })) << log();
    EXPECT_EQ(store->counts().pending, 0);
  }
  // Written twice, still one row, with the values of the later write.
  auto again = open();
  ASSERT_TRUE(again);
  const std::vector<SecondRow> got = rows("line3");
  ASSERT_EQ(got.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    expectSame(got[i], i == 7 ? row(t0 + 7, 1, 300) : row(t0 + i, 10 + i));
  }
  ASSERT_EQ(rows("line4").size(), 1u);
  EXPECT_EQ(rows("line4")[0].count, 99);
  // [from, to): the first second in, the last out.
  const std::vector<SecondRow> part = rows("line3", t0 + 10, t0 + 20);
  ASSERT_EQ(part.size(), 10u);
  EXPECT_EQ(part.front().second, t0 + 10);
  EXPECT_EQ(part.back().second, t0 + 19);
  const std::vector<history::Event> ev = events("line3");
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].kind, "lost");
  EXPECT_EQ(ev[1].wallMs, t0 * 1000 + 2500);
  EXPECT_EQ(ev[1].text, "O'Brien \"quoted\"; DROP TABLE x");
  EXPECT_TRUE(events("line4").empty());
}

TEST_P(HistoryStore, RetentionDeletesOnlyWhatIsOlderThanTheLimit) {
  const int64_t now = std::time(nullptr);
  const int64_t limit = now - 3 * 86400;
  {
    auto store = open();  // 90 days: everything stays
    ASSERT_TRUE(store);
    for (int64_t s : {limit - 3600, limit - 1, limit + 60, now - 5}) store->append("s", row(s, 4));
    store->record("s", {(limit - 10) * 1000, "teach", "old"});
    store->record("s", {(limit + 10) * 1000, "teach", "new"});
    ASSERT_TRUE(waitFor([&] { return store->counts().events == 2; })) << log();
  }
  ASSERT_EQ(rows("s").size(), 4u);
  {
    auto store = open(3);  // prunes as it starts
    ASSERT_TRUE(store);
    ASSERT_TRUE(waitFor([&] { return store->counts().pruned == 3; })) << log();
  }
  const std::vector<SecondRow> left = rows("s");
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].second, limit + 60);
  EXPECT_EQ(left[1].second, now - 5);
  const std::vector<history::Event> ev = events("s");
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].text, "new");
}

TEST_P(HistoryStore, AStoreThatCannotBeWrittenKeepsEverythingAndCatchesUp) {
  const int64_t t0 = 1'900'000'000;
  auto store = open();
  ASSERT_TRUE(store);
  for (int i = 0; i < 20; ++i) store->append("s", row(t0 + i, 5));
  ASSERT_TRUE(waitFor([&] { return store->counts().rows == 20; })) << log();

  breakStore();
  // Many rows, so that the file must grow past what it may.
  const int more = 4000;
  for (int i = 20; i < 20 + more; ++i) store->append("s", row(t0 + i, 6));
  ASSERT_TRUE(waitFor([&] { return store->counts().failures >= 2; })) << log();
  history::StoreCounts c = store->counts();
  EXPECT_TRUE(c.failing);
  EXPECT_EQ(c.pending, more);  // nothing written, nothing given up
  EXPECT_EQ(c.dropped, 0);
  EXPECT_NE(log().find("cannot write to"), std::string::npos) << log();
  // Logged once however often it fails within the minute.
  const std::string lines = log();
  EXPECT_EQ(lines.find("cannot write to"), lines.rfind("cannot write to")) << lines;

  mendStore();
  store->commitNow();
  ASSERT_TRUE(waitFor([&] { return store->counts().rows == 20 + more; })) << log();
  EXPECT_FALSE(store->counts().failing);
  EXPECT_NE(log().find("again after"), std::string::npos) << log();
  store.reset();
  const std::vector<SecondRow> got = rows("s");
  ASSERT_EQ(got.size(), static_cast<size_t>(20 + more));
  EXPECT_EQ(got.front().count, 5);
  EXPECT_EQ(got.back().second, t0 + 20 + more - 1);
}

TEST_P(HistoryStore, AtItsBoundTheOldestEntriesAreDroppedAndCounted) {
  const int64_t t0 = 1'950'000'000;
  auto store = open(90, 100);
  ASSERT_TRUE(store);
  store->append("s", row(t0, 1));
  ASSERT_TRUE(waitFor([&] { return store->counts().rows == 1; })) << log();
  breakStore();
  for (int i = 1; i <= 3000; ++i) store->append("s", row(t0 + i, 2));
  ASSERT_TRUE(waitFor([&] { return store->counts().failures >= 1; })) << log();
  EXPECT_EQ(store->counts().dropped, 2900);
  EXPECT_EQ(store->counts().pending, 100);
  mendStore();
  store->commitNow();
  ASSERT_TRUE(waitFor([&] { return store->counts().pending == 0; })) << log();
  store.reset();
  const std::vector<SecondRow> got = rows("s");
  // The first row, stored before, and the newest hundred.
  ASSERT_EQ(got.size(), 101u);
  EXPECT_EQ(got[0].second, t0);
  EXPECT_EQ(got[1].second, t0 + 2901);
  EXPECT_EQ(got.back().second, t0 + 3000);
}

// Eight services of a plant start at once against one empty database: they take turns making
// the schema, and none of them fails a commit on another's CREATE (a deadlock between one
// writer's CREATE INDEX and another's first rows, or a duplicate in the catalogue).
TEST(HistoryStorePostgres, EightWritersStartingAtOnceNeverFail) {
  if (!PostgresServer::available()) GTEST_SKIP() << "PostgreSQL 15 is not installed";
  PostgresServer pg;
  std::string error;
  ASSERT_TRUE(pg.start(&error)) << error;
  ::setenv("PGPASSFILE", pg.pgpass().c_str(), 1);
  std::vector<std::unique_ptr<history::Store>> stores;
  for (int w = 0; w < 8; ++w) {
    history::StoreOptions o;
    o.target = pg.target();
    o.commitSeconds = 0.05;
    stores.push_back(history::Store::open(o, &error));
    ASSERT_TRUE(stores.back()) << error;
  }
  for (int i = 0; i < 3000; ++i)
    for (int w = 0; w < 8; ++w) stores[w]->append("sensor" + std::to_string(w), row(i, 3));
  for (int w = 0; w < 8; ++w) {
    ASSERT_TRUE(waitFor([&] { return stores[w]->counts().rows == 3000; }));
    EXPECT_EQ(stores[w]->counts().failures, 0) << "writer " << w;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryStore,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) {
                           return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
                         });

// What may not be a history target, and what the refusal says.
TEST(HistoryTarget, RefusesWhatIsNoFileOrNoAddress) {
  TempDir dir;
  WriteAll(dir.file("real.sqlite"), "");
  std::filesystem::create_symlink(dir.file("real.sqlite"), dir.file("link.sqlite"));
  ASSERT_EQ(::mkfifo(dir.file("pipe.sqlite").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder.sqlite"));
  const struct {
    std::string target;
    const char* says;
  } cases[] = {
      {dir.file("link.sqlite"), "is a symbolic link"},
      {dir.file("pipe.sqlite"), "is a pipe"},
      {"/dev/null", "is a device"},
      {dir.file("folder.sqlite"), "is a folder"},
      {dir.file("missing/history.sqlite"), "does not exist"},
      {"postgresql://orvex:hunter2@db.plant/history", "~/.pgpass"},
      {"postgresql://db.plant", "needs a database"},
      {"postgresql://db.plant:99999/history", "port"},
      {"postgresql://db.plant/history?sslmode=disable", "database name"},
      {"mysql://db/history", "file path or postgresql://"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    history::StoreOptions o;
    o.target = c.target;
    std::string error;
    EXPECT_FALSE(history::Store::open(o, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
  }
  // The link is left alone: nothing was written through it.
  EXPECT_EQ(std::filesystem::file_size(dir.file("real.sqlite")), 0u);
}

TEST(HistoryTarget, ANewFileIsTheOwnersAlone) {
  TempDir dir;
  history::StoreOptions o;
  o.target = dir.file("new.sqlite");
  std::string error;
  { auto store = history::Store::open(o, &error); ASSERT_TRUE(store) << error;
    store->append("s", row(1, 1));
    ASSERT_TRUE(waitFor([&] { return store->counts().rows == 1; }));
  }
  const auto perms = std::filesystem::status(o.target).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
}

}  // namespace
