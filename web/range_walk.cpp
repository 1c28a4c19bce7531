/*
 * Answers the history, CSV and SPC requests by stepping a Walk through [from, to) with one read of
 * at most kStepSeconds per turn of the event loop. On each turn step() reads the next slice and
 * hands its rows to the subclass's take(). It then schedules the next turn at once or, when take()
 * returns false, only after the client has drained. Once the range is used up, done() answers; a
 * failed read calls failed() instead. Either way the walk then removes itself with deleteLater.
 */
#include "web/range_walk.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/history_buckets.h"
#include "core/spc.h"
#include "web/api_json.h"
#include "web/spc_json.h"
#include "web/http_client.h"

namespace webwalk {

namespace {

// Steps through the range an hour per event-loop turn; lives as long as its client.
class Walk : public QObject {
 public:
  // The walk is a child of the client, so a client that goes away takes its walk with it, and the
  // QPointer lets step() notice a client already gone.
  Walk(HttpClient* client, history::Reader* reader, int64_t from, int64_t to)
      : QObject(client), m_client(client), m_reader(reader), m_at(from), m_to(to) {}
  // The zero-delay timer, with this walk as context, runs step() on a later turn of the event loop
  // and never after the walk is destroyed.
  void start() { QTimer::singleShot(0, this, [this] { step(); }); }

 protected:
  virtual bool take(const std::vector<history::SecondRow>& rows) = 0;  // false: wait to write
  virtual void done() = 0;
  virtual void failed(const std::string& why) = 0;

  QPointer<HttpClient> m_client;

 private:
  void step() {
    if (!m_client) return;
    // An empty or inverted range (from >= to) answers at once, without a single read.
    if (m_at >= m_to) {
      done();
      deleteLater();
      return;
    }
    // For example, from 0 to 5000 reads [0, 3600), then [3600, 5000); the next turn finds m_at ==
    // m_to and calls done().
    const int64_t end = std::min(m_to, m_at + kStepSeconds);
    std::vector<history::SecondRow> rows;
    std::string error;
    if (!m_reader->seconds(m_at, end, &rows, &error)) {
      failed(error);
      deleteLater();
      return;
    }
    m_at = end;
    // When take() returns false, reading resumes only once the client has drained what was
    // written.
    if (take(rows)) start();
    else m_client->whenDrained([this] { start(); });
  }

  history::Reader* m_reader;
  int64_t m_at, m_to;
};

class HistoryWalk : public Walk {
 public:
  HistoryWalk(HttpClient* c, history::Reader* r, int64_t from, int64_t to, int points)
      : Walk(c, r, from, to), m_fold(from, to, points), m_from(from), m_to(to) {}

 private:
  // Nothing is written until done(), so this walk never has to wait for the client.
  bool take(const std::vector<history::SecondRow>& rows) override {
    for (const history::SecondRow& row : rows) m_fold.add(row);
    return true;
  }
  void done() override {
    m_client->respond(200, "application/json", webjson::History(m_from, m_to, m_fold));
  }
  void failed(const std::string& why) override {
    m_client->respondJsonError(500, "the history could not be read: " + QString::fromStdString(why));
  }
  history::BucketFold m_fold;
  int64_t m_from, m_to;
};

class CsvWalk : public Walk {
 public:
  CsvWalk(HttpClient* c, history::Reader* r, int64_t from, int64_t to) : Walk(c, r, from, to) {
    // The header goes out here in the constructor, before the first read; the file name carries
    // the range's two bounds in seconds.
    const QByteArray name = "orvex-" + QByteArray::number(static_cast<qlonglong>(from)) + "-" +
                            QByteArray::number(static_cast<qlonglong>(to)) + ".csv";
    c->beginStream("text/csv; charset=utf-8",
                   "Content-Disposition: attachment; filename=\"" + name + "\"\r\n");
    c->writePiece(QByteArray::fromStdString(history::CsvHeader()));
  }

 private:
  bool take(const std::vector<history::SecondRow>& rows) override {
    std::string text;
    // Seventy-two bytes is an estimate of one row's length, to spare reallocations.
    text.reserve(rows.size() * 72);
    for (const history::SecondRow& row : rows) text += history::CsvRow(row);
    m_client->writePiece(QByteArray::fromStdString(text));
    // Returning writable() makes the walk pause on a slow client instead of piling up unsent text.
    return m_client->writable();
  }
  void done() override { m_client->endStream(); }
  void failed(const std::string&) override { m_client->failStream(); }
};

class SpcWalk : public Walk {
 public:
  SpcWalk(HttpClient* c, history::Reader* r, int64_t from, int64_t to, const spc::Limits* baseline)
      : Walk(c, r, from, to), m_from(from), m_to(to), m_hasBaseline(baseline != nullptr) {
    // The limits are copied, so the caller's pointer need not outlive the request.
    if (baseline) m_baseline = *baseline;
  }

 private:
  bool take(const std::vector<history::SecondRow>& rows) override {
    // A minute may straddle two reads; the builder carries it over. Rows are pooled in time
    // order whatever order the store gives them in.
    m_sorted = rows;
    // m_sorted is a member, so its storage is reused from one read to the next.
    std::sort(m_sorted.begin(), m_sorted.end(),
              [](const history::SecondRow& a, const history::SecondRow& b) { return a.second < b.second; });
    for (const history::SecondRow& row : m_sorted) {
      // A second with no replies adds nothing to a minute.
      if (row.count <= 0) continue;
      // A row whose minute differs from the one being built closes that minute: seconds 119 and
      // 120 fall in minutes 1 and 2, so the second of them starts a new subgroup.
      if (!m_builder.empty() && spc::FloorDiv(row.second, 60) != m_builder.minute())
        m_subgroups.push_back(m_builder.finish());
      m_builder.add(row);
    }
    return true;
  }
  void done() override {
    // The last minute is still open when the range ends, so it is closed here.
    if (!m_builder.empty()) m_subgroups.push_back(m_builder.finish());
    spc::ReportRequest request;
    request.from = m_from;
    request.to = m_to;
    // This points at the member copy, which lives as long as the walk and so throughout the call.
    request.baseline = m_hasBaseline ? &m_baseline : nullptr;
    spc::ShiftReport report;
    std::string why;
    // The report takes a copy: without limits the minute means are still charted from ours.
    const bool built = spc::BuildShiftReport(m_subgroups, request, &report, &why);
    // If no report could be built, null is passed, and Spc then charts the minute means beside the
    // reason.
    m_client->respond(200, "application/json",
                      webjson::Spc(m_from, m_to, m_subgroups, built ? &report : nullptr, why));
  }
  void failed(const std::string& why) override {
    m_client->respondJsonError(500, "the history could not be read: " + QString::fromStdString(why));
  }
  int64_t m_from, m_to;
  bool m_hasBaseline;
  spc::Limits m_baseline;
  spc::SubgroupBuilder m_builder;
  std::vector<spc::Subgroup> m_subgroups;
  std::vector<history::SecondRow> m_sorted;
};

}  // namespace

// Each Answer function creates a walk owned by the client and starts it; the walk deletes itself
// once it has answered.
void AnswerSpc(HttpClient* client, history::Reader* reader, int64_t from, int64_t to,
               const spc::Limits* baseline) {
  (new SpcWalk(client, reader, from, to, baseline))->start();
}

void AnswerHistory(HttpClient* client, history::Reader* reader, int64_t from, int64_t to,
                   int points) {
  (new HistoryWalk(client, reader, from, to, points))->start();
}

void AnswerCsv(HttpClient* client, history::Reader* reader, int64_t from, int64_t to) {
  (new CsvWalk(client, reader, from, to))->start();
}

}  // namespace webwalk
