// `orvex-zevor spc baseline` and `spc report` against a store filled through the service's own
// writer: a baseline is stored only when its range gives limits, the report is a PDF whose
// header names the sensor and the stored baseline, and each failure has its exit status.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <filesystem>

#include "history/baseline_table.h"
#include "tests/support/spc_rows.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_process.h"

namespace {

ToolOutcome spc(const QStringList& args, const QString& tz = QString()) {
  QProcess p;
  if (!tz.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", tz);
    p.setProcessEnvironment(env);
  }
  p.start(QStringLiteral(ORVEX_BINARY_DIR "/orvex-zevor"), QStringList{"spc"} + args);
  return FinishToolProcess(p);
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
  ToolOutcome r = spc(QStringList{"baseline"} + range("2026-12-17T10:00Z", "2026-12-17T10:03Z"));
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
  const ToolOutcome r = spc(QStringList{"report"} + range("2026-12-17T10:00Z", "2026-12-17T10:30Z") +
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
      {"a bad shift list",
       QStringList{"report"} + range("2026-12-17T10:00Z", "2026-12-17T10:30Z") +
           QStringList{"--shifts", "06:00,25:00", "--pdf", QString::fromStdString(dir.file("z.pdf"))},
       2, "--shifts '06:00,25:00': shift 2 (\"25:00\"): the hour runs from 00 to 23"},
      {"a shift the list does not have",
       QStringList{"report", "--sensor", "line3", "--shift", "4", "--date", "2026-12-17",
                   "--pdf", QString::fromStdString(dir.file("z.pdf"))},
       2, "--shift takes a shift from 1 to 3"},
      {"a shift without its date",
       QStringList{"report", "--sensor", "line3", "--shift", "2", "--pdf",
                   QString::fromStdString(dir.file("z.pdf"))},
       2, "--shift N and --date YYYY-MM-DD go together"},
      {"a range without rows",
       QStringList{"report"} + range("2026-12-18T10:00Z", "2026-12-18T10:30Z") +
           QStringList{"--pdf", QString::fromStdString(dir.file("y.pdf"))},
       1, "no replies"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolOutcome r = spc(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (c.status == 2) {  // a usage mistake is one line
      const std::string said = r.err.substr(std::min(r.err.size(), r.err.find("orvex-zevor spc:")));
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << r.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("z.pdf")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.pdf")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("y.pdf")));
}

// Page one of a PDF as text, or empty.
std::string FirstPage(const std::string& pdf) {
  QProcess text;
  text.start("pdftotext", {"-l", "1", QString::fromStdString(pdf), "-"});
  return text.waitForFinished(30000) ? text.readAllStandardOutput().toStdString() : std::string();
}

// The report splits at the shift starts of --shifts, by the local time of TZ; --shift N
// --date DATE reports that one shift and names it.
TEST_F(SpcCommand, ReportGivesCapabilityPerShiftAndNamesAWholeShift) {
  const std::string pdf = dir.file("shifts.pdf");
  // Two hours east of UTC: the shifts start at 10:00 and 10:15 UTC.
  ToolOutcome r = spc(QStringList{"report"} + range("2026-12-17T10:00Z", "2026-12-17T10:30Z") +
                      QStringList{"--shifts", "12:15, 12:00", "--pdf", QString::fromStdString(pdf)},
                  "ORV-2");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string page = FirstPage(pdf);
  EXPECT_NE(page.find("Capability per hour, per shift and for the whole"), std::string::npos)
      << page;
  EXPECT_NE(page.find("Shift 2 12:00\u201312:15"), std::string::npos) << page;
  EXPECT_NE(page.find("Shift 1 12:15\u201312:30"), std::string::npos) << page;
  EXPECT_NE(page.find("Report: 2026-12-17 12:00"), std::string::npos) << "a free range";

  r = spc({"report", "--sensor", "line3", "--history", QString::fromStdString(store), "--shifts",
           "12:30,12:00", "--shift", "2", "--date", "2026-12-17", "--pdf",
           QString::fromStdString(pdf)},
          "ORV-2");
  ASSERT_EQ(r.status, 0) << r.err;
  page = FirstPage(pdf);
  EXPECT_NE(page.find("Shift 2, 2026-12-17: 2026-12-17 12:00 \u2013 2026-12-17 12:30 (UTC+02:00)"),
            std::string::npos)
      << page;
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
  const ToolOutcome r = spc(QStringList{"baseline"} + range("2026-12-17T10:00Z", "2026-12-17T10:20Z"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(stored().found);
}

}  // namespace
