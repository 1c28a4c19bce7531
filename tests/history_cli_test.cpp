// `orvex-zevor history` as a user runs it: what it prints is the store's rows, value for value,
// in CSV and in JSON; times in UTC and in local time select the same seconds; a bad line or a
// store that cannot be read ends with one clear line and its exit status.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <chrono>
#include <sstream>
#include <thread>

#include "history/store.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_process.h"

namespace {

ToolOutcome history(const QStringList& args, const QStringList& environment = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& e : environment) env.insert(e.section('=', 0, 0), e.section('=', 1));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(ORVEX_BINARY_DIR "/orvex-zevor"), QStringList{"history"} + args);
  return FinishToolProcess(p);
}

// 2026-12-17T10:00:00Z and the seconds around it, with values a reader cannot guess.
constexpr int64_t kTen = 1797501600;

class HistoryCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    history::StoreOptions o;
    o.target = store;
    o.commitSeconds = 0.1;
    std::string error;
    auto s = history::Store::open(o, &error);
    ASSERT_TRUE(s) << error;
    for (int i = -2; i < 5; ++i) {
      history::SecondRow r;
      r.second = kTen + i;
      r.count = 20 + i;
      r.min = static_cast<uint16_t>(300 + i);
      r.max = static_cast<uint16_t>(400 + 3 * i);
      r.mean = 351.0 + i / 3.0;  // not exact in decimal: the output must read back the same
      r.sumSquares = 2.5e6 + i * 0.1;
      r.inTolerance = i + 2;
      r.setPoint = 350;
      r.tolerance = 40;
      r.connected = i != 3;
      rows.push_back(r);
      s->append("line3", r);
    }
    s->append("line4", rows[3]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (s->counts().rows < 8 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(s->counts().rows, 8);
  }

  // The rows of line3 from 10:00:00 to 10:00:04 (the two before and the one after left out).
  std::vector<history::SecondRow> expected() const {
    return std::vector<history::SecondRow>(rows.begin() + 2, rows.end() - 1);
  }

  TempDir dir;
  std::string store = dir.file("history.sqlite");
  std::vector<history::SecondRow> rows;
};

TEST_F(HistoryCommand, CsvHoldsTheStoredRowsValueForValue) {
  const ToolOutcome r = history({"--sensor", "line3", "--from", "2026-12-17T10:00:00Z", "--to",
                         "2026-12-17T10:00:04Z", "--csv", "--history",
                         QString::fromStdString(store)});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream in(r.out);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "time,second,count,min_px,max_px,mean_px,sum_squares_px2,in_tolerance,"
                  "set_point_px,tolerance_px,connected");
  for (const history::SecondRow& e : expected()) {
    ASSERT_TRUE(std::getline(in, line)) << r.out;
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, ',');) f.push_back(c);
    ASSERT_EQ(f.size(), 11u) << line;
    EXPECT_EQ(std::stoll(f[1]), e.second);
    EXPECT_EQ(std::stoi(f[2]), e.count);
    EXPECT_EQ(std::stoi(f[3]), e.min);
    EXPECT_EQ(std::stoi(f[4]), e.max);
    EXPECT_EQ(std::stod(f[5]), e.mean);  // exactly: the text reads back as the stored double
    EXPECT_EQ(std::stod(f[6]), e.sumSquares);
    EXPECT_EQ(std::stoi(f[7]), e.inTolerance);
    EXPECT_EQ(std::stoi(f[8]), e.setPoint);
    EXPECT_EQ(std::stoi(f[9]), e.tolerance);
    EXPECT_EQ(f[10], e.connected ? "true" : "false");
  }
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1, 21), "2026-12-17T10:00:00Z,");
  EXPECT_FALSE(std::getline(in, line)) << "more rows than asked for: " << line;
}

TEST_F(HistoryCommand, JsonAndLocalTimesGiveTheSameRows) {
  // 11:00 in Berlin in December is 10:00 UTC.
  const ToolOutcome r = history({"--sensor", "line3", "--from", "2026-12-17 11:00", "--to",
                         "2026-12-17 11:00:04", "--json", "--history",
                         QString::fromStdString(store)},
                        {"TZ=Europe/Berlin"});
  ASSERT_EQ(r.status, 0) << r.err;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
  ASSERT_TRUE(doc.isArray()) << error.errorString().toStdString() << "\n" << r.out;
  const QJsonArray a = doc.array();
  const std::vector<history::SecondRow> e = expected();
  ASSERT_EQ(a.size(), static_cast<int>(e.size()));
  for (size_t i = 0; i < e.size(); ++i) {
    const QJsonObject o = a[static_cast<int>(i)].toObject();
    EXPECT_EQ(o["second"].toInteger(), e[i].second);
    EXPECT_EQ(o["count"].toInt(), e[i].count);
    EXPECT_EQ(o["min_px"].toInt(), e[i].min);
    EXPECT_EQ(o["max_px"].toInt(), e[i].max);
    EXPECT_EQ(o["mean_px"].toDouble(), e[i].mean);
    EXPECT_EQ(o["sum_squares_px2"].toDouble(), e[i].sumSquares);
    EXPECT_EQ(o["in_tolerance"].toInt(), e[i].inTolerance);
    EXPECT_EQ(o["set_point_px"].toInt(), e[i].setPoint);
    EXPECT_EQ(o["tolerance_px"].toInt(), e[i].tolerance);
    EXPECT_EQ(o["connected"].toBool(), e[i].connected);
  }
  EXPECT_EQ(a[0].toObject()["time"].toString().toStdString(), "2026-12-17T10:00:00Z");
}

TEST_F(HistoryCommand, BadLinesAndUnreadableStoresEndWithOneClearLine) {
  const QString target = QString::fromStdString(store);
  const QStringList span = {"--from", "2026-12-17T10:00:00Z", "--to", "2026-12-17T11:00:00Z"};
  const struct {
    const char* name;
    QStringList args;
    int status;
    const char* says;
  } cases[] = {
      {"no sensor", QStringList{"--history", target} + span, 2, "needs --sensor"},
      {"no such day", {"--sensor", "s", "--from", "2026-02-30T10:00:00Z", "--to",
                       "2026-12-17T11:00:00Z"}, 2, "--from takes"},
      {"zone other than Z", {"--sensor", "s", "--from", "2026-12-17T10:00:00+01:00", "--to",
                             "2026-12-17T11:00:00Z"}, 2, "--from takes"},
      {"backwards", {"--sensor", "s", "--from", "2026-12-17T11:00:00Z", "--to",
                     "2026-12-17T10:00:00Z"}, 2, "before --to"},
      {"both formats", QStringList{"--sensor", "s", "--csv", "--json"} + span, 2, "exclude"},
      {"password in the address", QStringList{"--sensor", "s", "--history",
                                              "postgresql://u:hunter2@db/h"} + span, 2, "pgpass"},
      {"no store there", QStringList{"--sensor", "s", "--history",
                                     QString::fromStdString(dir.file("none.sqlite"))} + span,
       1, "no history at"},
      {"not a database", QStringList{"--sensor", "s", "--history", "/etc/hostname"} + span, 1,
       "cannot"},
      {"a device", QStringList{"--sensor", "s", "--history", "/dev/null"} + span, 1, "a device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolOutcome r = history(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.err;
  }
}

}  // namespace
