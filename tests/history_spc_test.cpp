// `orvex-zevor spc baseline` and `spc report` against a store filled through the service's own
// writer: a baseline is stored only when its range gives limits, the report is a PDF whose
// header names the sensor and the stored baseline, and each failure has its exit status.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <filesystem>

#include "history/baseline_table.h"
#include "tests/support/spc_rows.h"
#include "tests/support/temp_dir.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome spc(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(ORVEX_BINARY_DIR "/orvex-zevor"), QStringList{"spc"} + args);
  Outcome r;
  if (!p.waitForFinished(60000)) return r;
  r.status = p.exitCode();
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

// 2026-12-17T10:00:00Z: twenty minutes around 350 px, then ten around 356 px.
constexpr int64_t kTen = 1797501600;

class SpcCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(spctest::WriteMinutes(store, "line3", kTen, 20, 350.0, &error)) << error;
    ASSERT_TRUE(spctest::WriteMinutes(store, "line3", kTen + 20 * 60, 10, 356.0, &error)) << error;
  }
  QStringList range(const char* from, const char* to) {
    return {"--sensor", "line3", "--from", from, "--to", to, "--history",
            QString::fromStdString(store)};
  }
  history::StoredBaseline stored() {
    history::StoredBaseline b;
    std::string error;
    EXPECT_TRUE(history::ReadBaseline(store, "line3", &b, &error)) << error;
    return b;
  }

  TempDir dir;
  std::string store = dir.file("history.sqlite");
};

TEST_F(SpcCommand, BaselineIsStoredOnlyWhenItsRangeGivesLimits) {
  // Three minutes: too few to tell a spread; nothing is stored.
  Outcome r = spc(QStringList{"baseline"} + range("2026-12-17T10:00Z", "2026-12-17T10:03Z"));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("at least 5"), std::string::npos) << r.err;
  EXPECT_FALSE(stored().found);

  r = spc(QStringList{"baseline"} + range("2026-12-17T10:00Z", "2026-12-17T10:20Z"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("20 minutes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("centre 350.0"), std::string::npos) << r.out;
  history::StoredBaseline b = stored();
  ASSERT_TRUE(b.found);
  EXPECT_EQ(b.from, kTen);
  EXPECT_EQ(b.to, kTen + 20 * 60);

  // A second one replaces the first; the other sensor of the store has none.
  r = spc(QStringList{"baseline"} + range("2026-12-17T10:05Z", "2026-12-17T10:15Z"));
  ASSERT_EQ(r.status, 0) << r.err;
  b = stored();
  EXPECT_EQ(b.from, kTen + 5 * 60);
  history::StoredBaseline other;
  std::string error;
  ASSERT_TRUE(history::ReadBaseline(store, "line4", &other, &error)) << error;
  EXPECT_FALSE(other.found);
}

TEST_F(SpcCommand, ReportIsAPdfJudgedByTheStoredBaseline) {
  ASSERT_EQ(spc(QStringList{"baseline"} + range("2026-12-17T10:00Z", "2026-12-17T10:10Z")).status, 0);
  const std::string pdf = dir.file("shift.pdf");
  const Outcome r = spc(QStringList{"report"} + range("2026-12-17T10:00Z", "2026-12-17T10:30Z") +
                        QStringList{"--pdf", QString::fromStdString(pdf)});
  ASSERT_EQ(r.status, 0) << r.err;
  QProcess text;
  text.start("pdftotext", {"-l", "1", QString::fromStdString(pdf), "-"});
  ASSERT_TRUE(text.waitForFinished(30000));
  const std::string page = text.readAllStandardOutput().toStdString();
  EXPECT_NE(page.find("line3"), std::string::npos) << page;
  // The header names the stored ten minutes, not the first hour of the range (all thirty).
  EXPECT_NE(page.find("(10 minutes,"), std::string::npos) << page;
  // The shift to 356 px breaks rule 1 against the baseline of the first ten minutes.
  EXPECT_NE(page.find("rule 1"), std::string::npos) << page;
}

TEST_F(SpcCommand, FailuresEndWithTheirStatus) {
  struct Case {
    const char* name;
    QStringList args;
    int status;
    const char* says;
  } cases[] = {
      {"no PDF named", QStringList{"report"} + range("2026-12-17T10:00Z", "2026-12-17T10:30Z"), 2,
       "--pdf"},
      {"no verb", range("2026-12-17T10:00Z", "2026-12-17T10:30Z"), 2, "baseline or report"},
      {"PDF in a missing folder",
       QStringList{"report"} + range("2026-12-17T10:00Z", "2026-12-17T10:30Z") +
           QStringList{"--pdf", QString::fromStdString(dir.file("none/shift.pdf"))},
       5, "shift.pdf"},
      {"no store",
       QStringList{"report", "--sensor", "line3", "--from", "2026-12-17T10:00Z", "--to",
                   "2026-12-17T10:30Z", "--history", QString::fromStdString(dir.file("x.sqlite")),
                   "--pdf", QString::fromStdString(dir.file("x.pdf"))},
       1, "no history"},
      {"a range without rows",
       QStringList{"report"} + range("2026-12-18T10:00Z", "2026-12-18T10:30Z") +
           QStringList{"--pdf", QString::fromStdString(dir.file("y.pdf"))},
       1, "no replies"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = spc(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.pdf")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("y.pdf")));
}

// A store written before baselines were kept gets the table when one is fixed, and keeps
// its rows.
TEST_F(SpcCommand, AnOlderStoreTakesABaseline) {
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "older");
    db.setDatabaseName(QString::fromStdString(store));
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("DROP TABLE history_baselines"));
    ASSERT_TRUE(q.exec("DELETE FROM history_schema"));
    ASSERT_TRUE(q.exec("INSERT INTO history_schema (version) VALUES (1)"));
    db.close();
  }
  QSqlDatabase::removeDatabase("older");
  EXPECT_FALSE(stored().found);
  const Outcome r = spc(QStringList{"baseline"} + range("2026-12-17T10:00Z", "2026-12-17T10:20Z"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(stored().found);
}

}  // namespace
