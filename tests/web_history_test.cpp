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

#include "core/history_buckets.h"
#include "web/page_server.h"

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

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
