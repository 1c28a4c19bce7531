// The service's history against the virtual sensor on a pseudo-terminal: every reply on the
// wire is counted in exactly one second, the events land beside the rows, a service killed
// outright loses at most the last seconds, and a reload moves the history or refuses.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <numeric>
#include <thread>

#include "history/sql_reader.h"
#include "tests/support/service_fixture.h"

namespace {

constexpr const char* kSensor = "line3";

class ServiceHistory : public Service {
 protected:
  std::string store = dir.file("history.sqlite");

  // The rows (and events) of the store as a reader sees them now; empty while there is no file.
  std::vector<history::SecondRow> rows(const std::string& target = "") {
    std::string error;
    auto reader = history::SqlReader::open(target.empty() ? store : target, kSensor, &error);
    std::vector<history::SecondRow> out;
    if (reader && !reader->seconds(0, int64_t{1} << 40, &out, &error)) out.clear();
    return out;
  }
  std::vector<history::Event> events() {
    std::string error;
    auto reader = history::SqlReader::open(store, kSensor, &error);
    std::vector<history::Event> out;
    if (reader && !reader->events(0, int64_t{1} << 40, &out, &error)) out.clear();
    return out;
  }
  static long long replies(const std::vector<history::SecondRow>& r) {
    return std::accumulate(r.begin(), r.end(), 0LL,
                           [](long long n, const history::SecondRow& x) { return n + x.count; });
  }
  // Raw-values replies in the traffic log.
  int repliesOnTheWire() {
    std::ifstream in(dir.file("line.log"));
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      const std::vector<std::string> w = words(line);
      n += w.size() > 2 && w[1] == "RX" && w[2] == "RawValues";
    }
    return n;
  }
};

TEST_F(ServiceHistory, EveryReplyOnTheWireIsCountedInOneSecond) {
  start({"--history", QString::fromStdString(store), "--mqtt-id", kSensor, "--modbus-writable"});
  ASSERT_TRUE(waitForLog("<6>connected to " + device)) << log;
  ASSERT_TRUE(polling(80)) << log;  // a few seconds of replies
  EXPECT_EQ(modbus({"wr", "6", "600"}), "ok") << log;
  ASSERT_TRUE(polling(sequence() + 30)) << log;
  // Polling stopped: the sequence and the traffic log hold still, the last second is finished.
  EXPECT_EQ(modbus({"wc", "0", "0"}), "ok") << log;
  ASSERT_TRUE(waitForLog("polling stopped")) << log;
  const long long taken = sequence();
  ASSERT_GT(taken, 100);
  // The run loop keeps one request on the line at all times; the reply to the one in flight
  // when polling stopped is awaited but not taken, so the wire shows exactly one more.
  EXPECT_EQ(repliesOnTheWire(), taken + 1);
  ASSERT_TRUE(waitFor([&] { return replies(rows()) == taken; })) << replies(rows()) << " of "
                                                                 << taken << "\n" << log;
  const std::vector<history::SecondRow> r = rows();
  for (size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(r[i].count, 0);
    EXPECT_LE(r[i].min, r[i].mean);
    EXPECT_LE(r[i].mean, r[i].max);
    EXPECT_LE(r[i].inTolerance, r[i].count);
    EXPECT_TRUE(r[i].connected);
    if (i > 0) {
      EXPECT_GT(r[i].second, r[i - 1].second);
    }
  }
  // The write reached the rows: the newest second carries the set point written.
  EXPECT_EQ(r.back().setPoint, 600);
  const std::vector<history::Event> e = events();
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[0].kind, "connected");
  EXPECT_EQ(e[1].kind, "write");
  EXPECT_NE(e[1].text.find("600"), std::string::npos) << e[1].text;
  EXPECT_LE(e[0].wallMs / 1000, r.front().second);

  // The line lost: the last second says so, and so does an event.
  EXPECT_EQ(modbus({"wc", "0", "1"}), "ok") << log;
  ASSERT_TRUE(polling(taken + 20)) << log;
  removeSensor();
  ASSERT_TRUE(waitForLog("stopped answering")) << log;
  ASSERT_TRUE(waitFor([&] {
    const std::vector<history::Event> now = events();
    return !now.empty() && now.back().kind == "lost";
  })) << log;
  const std::vector<history::SecondRow> after = rows();
  ASSERT_FALSE(after.empty());
  EXPECT_FALSE(after.back().connected);
}

TEST_F(ServiceHistory, KilledOutrightItLosesAtMostTheLastSeconds) {
  start({"--history", QString::fromStdString(store), "--mqtt-id", kSensor});
  ASSERT_TRUE(waitForLog("<6>connected to " + device)) << log;
  // Killed as soon as three whole seconds are committed.
  ASSERT_TRUE(waitFor([&] { return rows().size() >= 3; })) << log;
  const long long taken = sequence();
  const std::vector<history::SecondRow> before = rows();
  ::kill(static_cast<pid_t>(service.processId()), SIGKILL);
  ASSERT_TRUE(service.waitForFinished(10000));
  const std::vector<history::SecondRow> r = rows();
  // What was committed stays, and the file is whole.
  ASSERT_GE(r.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(r[i].count, before[i].count);
  // Missing: the open second and what waited for the next commit, a few seconds' worth.
  int most = 0;
  for (const auto& x : r) most = std::max(most, x.count);
  EXPECT_LE(replies(r), taken);
  EXPECT_LT(taken - replies(r), 5 * most) << taken << " replies, " << replies(r) << " stored";
}

TEST_F(ServiceHistory, ReloadMovesTheHistoryOrRefusesKeepingTheOld) {
  const std::string config = dir.file("orvex.conf");
  const std::string other = dir.file("other.sqlite");
  WriteAll(config, "mqtt-id = line3\n");
  start({"--config", QString::fromStdString(config)});
  ASSERT_TRUE(waitForLog("<6>connected to " + device)) << log;
  // By default the file lies in the state folder.
  const std::string fallback = dir.file("state") + "/orvex-zevor/history.sqlite";
  ASSERT_TRUE(waitFor([&] { return !rows(fallback).empty(); })) << log;

  // A link where the file should be: refused, the history stays where it was.
  std::filesystem::create_symlink(dir.file("elsewhere"), dir.file("link.sqlite"));
  WriteAll(config, "mqtt-id = line3\nhistory = " + dir.file("link.sqlite") + "\n");
  ::kill(static_cast<pid_t>(service.processId()), SIGHUP);
  ASSERT_TRUE(waitForLog("the history stays where it was")) << log;
  EXPECT_NE(log.find("is a symbolic link"), std::string::npos) << log;
  const size_t kept = rows(fallback).size();
  ASSERT_TRUE(waitFor([&] { return rows(fallback).size() > kept + 1; })) << log;
  EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere")));

  WriteAll(config, "mqtt-id = line3\nhistory = " + other + "\nhistory-days = 30\n");
  ::kill(static_cast<pid_t>(service.processId()), SIGHUP);
  ASSERT_TRUE(waitForLog("kept in " + other + " for 30 days")) << log;
  ASSERT_TRUE(waitFor([&] { return !rows(other).empty(); })) << log;

  // Off: the store is let go with everything it held committed; the polling goes on.
  WriteAll(config, "mqtt-id = line3\nhistory = off\n");
  ::kill(static_cast<pid_t>(service.processId()), SIGHUP);
  ASSERT_TRUE(waitForLog("history: no longer kept")) << log;
  const long long now = sequence();
  ASSERT_TRUE(polling(now + 10)) << log;
  service.terminate();
  ASSERT_TRUE(service.waitForFinished(10000));
  log += service.readAllStandardError().toStdString();
  EXPECT_EQ(log.find("not written"), std::string::npos) << log;
}

}  // namespace
