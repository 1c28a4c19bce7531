// The page server's history answers over a store's read side, in one process: a fake store
// that makes up its seconds when asked (so a year costs no memory here either) and counts how
// much it is asked for at once. Clients are QNetworkAccessManager's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

#include "core/history_buckets.h"
#include "web/page_server.h"
#include "tests/support/hand_worked_minutes.h"

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1767225600;  // 2026-01-01T00:00:00Z

// Every second has one reply of 500 px, except: a spike of 900 at kSpike, a dip of 100 at kDip,
// and no replies at all through the second day (the line was down).
constexpr int64_t kSpike = kStart + 200 * kDay + 4321, kDip = kStart + 300 * kDay + 17;

class MadeUpStore : public history::Reader {
 public:
  bool seconds(int64_t from, int64_t to, std::vector<history::SecondRow>* out,
               std::string* error) override {
    ++calls;
    widest = std::max(widest, to - from);
    if (failAfter >= 0 && calls > failAfter) {
      *error = "disk I/O error";
      return false;
    }
    out->clear();
    if (!fixed.empty()) {
      for (const history::SecondRow& r : fixed)
        if (r.second >= from && r.second < to) out->push_back(r);
      return true;
    }
    for (int64_t s = from; s < to; ++s) {
      if (s >= kStart + kDay && s < kStart + 2 * kDay) continue;
      history::SecondRow r;
      r.second = s;
      r.count = 1;
      r.min = r.max = s == kSpike ? 900 : s == kDip ? 100 : 500;
      r.mean = r.min;
      r.sumSquares = r.mean * r.mean;
      r.inTolerance = r.min == 500;
      r.setPoint = 512;
      r.tolerance = 100;
      out->push_back(r);
    }
    return true;
  }
  bool events(int64_t from, int64_t to, std::vector<history::Event>* out, std::string*) override {
    for (int64_t s = from; s < to && out->size() < 5000; s += 60)
      out->push_back({s * 1000, "alarm", "out of tolerance"});
    return true;
  }
  std::vector<history::SecondRow> fixed;  // served instead of the made-up year when set
  int calls = 0;
  int failAfter = -1;  // calls that succeed before the store fails; -1: never
  int64_t widest = 0;
};

class Source : public WebSource {
 public:
  WebServiceState webState() const override { return {}; }
  bool webPages(uint16_t[2][15]) const override { return false; }
  history::Reader* historyReader() const override { return reader; }
  history::Reader* reader = nullptr;
};

struct Got {
  int status = 0;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray body, disposition;
};

class WebHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    source.reader = &store;
    std::vector<std::string> bound;
    std::string error;
    ASSERT_TRUE(server.listen("127.0.0.1", 0, &bound, &error)) << error;
  }
  Got get(const QString& target) {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(target))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Got g;
    g.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    g.error = reply->error();
    g.body = reply->readAll();
    g.disposition = reply->rawHeader("Content-Disposition");
    reply->deleteLater();
    return g;
  }
  int serverPort() const { return server.port(); }

  MadeUpStore store;
  Source source;
  PageServer server{&source, WebLimits{}, nullptr};
};

}  // namespace

// A year on a chart of 1000 pixels: about 1000 buckets, the spike and the dip each in its
// bucket, the day without replies a gap, and never more than an hour asked of the store at once.
TEST_F(WebHistory, AYearIsBucketedHourByHourWithoutLosingASpike) {
  const int64_t from = kStart, to = kStart + 365 * kDay;
  const Got g = get(QStringLiteral("/api/history?from=%1&to=%2&points=1000").arg(from).arg(to));
  ASSERT_EQ(g.status, 200) << g.body.toStdString();
  EXPECT_LE(store.widest, 3600);
  EXPECT_EQ(store.calls, 365 * 24);
  const QJsonObject h = QJsonDocument::fromJson(g.body).object();
  const QJsonArray t = h["time"].toArray(), mx = h["max_px"].toArray(), mn = h["min_px"].toArray();
  const int64_t width = static_cast<int64_t>(h["bucket_s"].toDouble());
  ASSERT_EQ(t.size(), 1000);
  ASSERT_EQ(width, (to - from + 999) / 1000);
  for (int k = 0; k < t.size(); ++k) {
    const int64_t b = static_cast<int64_t>(t[k].toDouble());
    ASSERT_EQ(b, from + k * width);
    const bool down = b >= kStart + kDay && b + width <= kStart + 2 * kDay;
    if (down) {
      EXPECT_TRUE(mx[k].isNull()) << "a bucket without replies is a gap, not a 0: " << k;
      continue;
    }
    EXPECT_EQ(mx[k].toInt(), kSpike >= b && kSpike < b + width ? 900 : 500) << k;
    EXPECT_EQ(mn[k].toInt(), kDip >= b && kDip < b + width ? 100 : 500) << k;
  }
}

TEST_F(WebHistory, CsvIsTheStoresRowsWithUnitsAsAnAttachment) {
  const int64_t from = kStart + kDay - 1800, to = kStart + kDay + 1800;  // into the gap
  const Got g = get(QStringLiteral("/api/csv?from=%1&to=%2").arg(from).arg(to));
  ASSERT_EQ(g.status, 200);
  EXPECT_TRUE(g.disposition.startsWith("attachment; filename=")) << g.disposition.toStdString();
  std::string expected = history::CsvHeader();
  std::vector<history::SecondRow> rows;
  std::string error;
  store.seconds(from, to, &rows, &error);
  for (const history::SecondRow& r : rows) expected += history::CsvRow(r);
  EXPECT_EQ(g.body.toStdString(), expected);
  EXPECT_EQ(rows.size(), 1800u);
}

// A store that fails: a clear 500 before anything was sent; a download cut midway is never a
// whole file to the client.
TEST_F(WebHistory, AFailingStoreIsNeverASuccess) {
  store.failAfter = 0;
  Got g = get(QStringLiteral("/api/history?from=%1&to=%2").arg(kStart).arg(kStart + kDay));
  EXPECT_EQ(g.status, 500);
  EXPECT_NE(g.body.indexOf("disk I/O error"), -1) << g.body.toStdString();
  // The statistics fail whole when a later hour cannot be read, not on the hours read so far.
  store.calls = 0;
  store.failAfter = 1;
  g = get(QStringLiteral("/api/spc?from=%1&to=%2").arg(kStart).arg(kStart + 3 * 3600));
  EXPECT_EQ(g.status, 500);
  EXPECT_NE(g.body.indexOf("disk I/O error"), -1) << g.body.toStdString();
  store.calls = 0;
  store.failAfter = 3;
  g = get(QStringLiteral("/api/csv?from=%1&to=%2").arg(kStart).arg(kStart + kDay));
  EXPECT_NE(g.error, QNetworkReply::NoError) << "a cut download looked whole";
  // The server goes on.
  store.failAfter = -1;
  EXPECT_EQ(get(QStringLiteral("/api/events?from=%1&to=%2").arg(kStart).arg(kStart + 600)).status, 200);
}

TEST_F(WebHistory, EventsAreTheNewestThousandOfTheRange) {
  const Got g = get(QStringLiteral("/api/events?from=%1&to=%2").arg(kStart).arg(kStart + 5 * kDay));
  ASSERT_EQ(g.status, 200);
  const QJsonObject o = QJsonDocument::fromJson(g.body).object();
  const QJsonArray events = o["events"].toArray();
  EXPECT_TRUE(o["truncated"].toBool());
  ASSERT_EQ(events.size(), 1000);
  EXPECT_EQ(static_cast<int64_t>(events.last().toObject()["wall_ms"].toDouble()),
            (kStart + 4999 * 60) * 1000);
}

// Six minutes of six replies worked by hand (the stretch the limits' own tests use), and an
// hour later one minute far off. The range starts so that the hourly reads split minute 5
// between two reads. First hour as baseline: centre 501.194 px, sigma R-bar/d2 = 16/6/2.534 =
// 1.05235 px; for a minute of 6 replies UCL 502.483, LCL 499.906; minute 5 (mean 503.667) and
// the far-off minute (n 3, UCL 503.017) are beyond: rule 1, above.
class WebSpc : public WebHistory {
 protected:
  static constexpr int64_t kT0 = 1797487200;  // 2026-12-17 06:00 UTC
  void SetUp() override {
    WebHistory::SetUp();
    const auto& minutes = spctest::kHandWorkedMinutes;
    for (int m = 0; m < 6; ++m)
      for (int s = 0; s < 2; ++s) store.fixed.push_back(Row(kT0 + 60 * m + 7 * s, minutes[m][s]));
    store.fixed.push_back(Row(kT0 + 3600, spctest::kFarOffMinute));
  }
  static history::SecondRow Row(int64_t second, const int (&v)[3]) {
    history::SecondRow r;
    r.second = second;
    r.count = 3;
    r.min = static_cast<uint16_t>(std::min({v[0], v[1], v[2]}));
    r.max = static_cast<uint16_t>(std::max({v[0], v[1], v[2]}));
    r.mean = (v[0] + v[1] + v[2]) / 3.0;
    r.sumSquares = double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2];
    r.inTolerance = 3;
    r.setPoint = 500;
    r.tolerance = 10;
    return r;
  }
  QJsonObject spc(int64_t from, int64_t to) {
    const Got g = get(QStringLiteral("/api/spc?from=%1&to=%2").arg(from).arg(to));
    EXPECT_EQ(g.status, 200) << g.body.toStdString();
    return QJsonDocument::fromJson(g.body).object();
  }
};

TEST_F(WebSpc, LimitsAndARuleOneViolationAsWorkedByHand) {
  const int64_t from = kT0 + 303 - 3600, to = kT0 + 2 * 3600;
  const QJsonObject o = spc(from, to);
  ASSERT_TRUE(o["available"].toBool()) << o["reason"].toString().toStdString();
  EXPECT_EQ(o["chart"].toString(), "X-bar/R");
  const QJsonObject b = o["baseline"].toObject();
  EXPECT_EQ(b["minutes"].toInt(), 6);
  EXPECT_EQ(b["sigma_name"].toString(), "R-bar/d2");
  EXPECT_NEAR(b["centre_px"].toDouble(), 501.194, 0.001);
  EXPECT_NEAR(b["sigma_px"].toDouble(), 1.05235, 0.00001);

  // Minute 5 was read in two pieces and is still one minute of six replies.
  ASSERT_EQ(o["minutes_total"].toInt(), 7);
  const QJsonArray start = o["minute_start"].toArray(), n = o["replies"].toArray(),
                   mean = o["mean_px"].toArray(), ucl = o["ucl_px"].toArray(),
                   lcl = o["lcl_px"].toArray(), spread = o["spread_px"].toArray();
  ASSERT_EQ(start.size(), 7);
  EXPECT_EQ(static_cast<int64_t>(start[5].toDouble()), kT0 + 300);
  EXPECT_EQ(n[5].toInt(), 6);
  EXPECT_NEAR(mean[5].toDouble(), 503.667, 0.001);
  EXPECT_NEAR(spread[2].toDouble(), 5, 1e-9);
  EXPECT_NEAR(ucl[0].toDouble(), 502.483, 0.001);
  EXPECT_NEAR(lcl[0].toDouble(), 499.906, 0.001);
  EXPECT_NEAR(ucl[6].toDouble(), 503.017, 0.001) << "a minute of 3 replies has wider limits";

  // Rule 1 at both; the far-off minute also completes rule 2 with minute 5.
  std::vector<std::pair<int64_t, QString>> ruleOne;
  for (const QJsonValue& e : o["violations"].toArray())
    if (e.toObject()["rule"].toInt() == 1)
      ruleOne.emplace_back(static_cast<int64_t>(e.toObject()["minute_start"].toDouble()),
                           e.toObject()["side"].toString());
  const std::vector<std::pair<int64_t, QString>> expected = {{kT0 + 300, "above"},
                                                             {kT0 + 3600, "above"}};
  EXPECT_EQ(ruleOne, expected);
  // Capability: the range as a whole has its indices; an hour with one minute says why not.
  const QJsonObject whole = o["whole"].toObject();
  EXPECT_EQ(whole["sigma_within_name"].toString(), "R-bar/d2");
  EXPECT_TRUE(whole["cp"].isDouble() && whole["ppk"].isDouble()) << whole["reason"].toString().toStdString();
  EXPECT_EQ(whole["lsl_px"].toDouble(), 490);
  const QJsonArray hours = o["hours"].toArray();
  ASSERT_EQ(hours.size(), 3);
  const QJsonObject second = hours[1].toObject();
  EXPECT_TRUE(second["cp"].isNull());
  EXPECT_EQ(second["reason"].toString(), "fewer than 5 minutes");
}

// Too few minutes for limits: no chart kind, no limits, no indices, the reason, and the minute
// means that there are still charted.
TEST_F(WebSpc, TooFewMinutesGiveTheReasonAndNoLimits) {
  const QJsonObject o = spc(kT0, kT0 + 4 * 60);
  EXPECT_FALSE(o["available"].toBool());
  EXPECT_NE(o["reason"].toString().indexOf("4 minute(s)"), -1) << o["reason"].toString().toStdString();
  EXPECT_TRUE(o["chart"].isNull());
  EXPECT_TRUE(o["whole"].isNull());
  EXPECT_EQ(o["mean_px"].toArray().size(), 4);
  EXPECT_TRUE(o["ucl_px"].toArray()[0].isNull());
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
