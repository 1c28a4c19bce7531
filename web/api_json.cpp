/*
 * Builds the JSON bodies the page server answers and pushes with. Live is written by hand into a
 * QByteArray with snprintf and appendText, and covers the service state, the shift and the newest
 * value with its span. Pages, History, Events and LiveEvent build QJsonObjects and serialize them
 * through compact(). Pages labels each word with unitOf and nameOf. Times and bounds are turned
 * into double because a QJsonValue holds its numbers as doubles.
 */
#include "web/api_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/param_words.h"

namespace webjson {

namespace {

// Compact output: one line with no spaces between tokens.
QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// The unit of parameter word `word` as the window's labels give it.
const char* unitOf(int word) {
  // Words that are not listed here get an empty unit string, not null.
  switch (word) {
    case 4: return "%";
    case 7: case 8: case 9: case 10: return "px";
    case 30: case 31: return "µm/px";
    case 32: case 33: return "µm";
    default: return "";
  }
}

QString nameOf(int word) {
  std::string name = paramwords::WordName(word);
  // The suffix tells the low word of the pairs 30/31 and 32/33 from the high one.
  if (word == 30 || word == 32) name += " (low word)";
  if (word == 31 || word == 33) name += " (high word)";
  return QString::fromStdString(name);
}

// `text` (UTF-8) as a JSON string: quotes, backslashes and control characters escaped.
void appendText(QByteArray& out, const std::string& text) {
  out += '"';
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += ch;
    }
  }
  out += '"';
}

}  // namespace

QByteArray Live(const LiveSample* newest, double ageSeconds, bool stale, const LiveSpan& span,
                const WebServiceState& state, double staleAfter, int liveClients,
                long long dropped) {
  // Written out by hand: the push goes to every page a few times a second, and a JSON document
  // of Qt's cost ten times more than the rest of the push.
  QByteArray out;
  out.reserve(512);
  out += "{\"type\":\"live\",\"device\":";
  appendText(out, state.device);
  out += state.connected ? ",\"connected\":true" : ",\"connected\":false";
  out += state.polling ? ",\"polling\":true" : ",\"polling\":false";
  out += ",\"broker\":";
  // An empty broker is sent as JSON null, not as an empty string.
  if (state.broker.empty()) out += "null";
  else appendText(out, state.broker);
  // The same buffer is used again for the shift's times further down.
  char numbers[160];
  std::snprintf(numbers, sizeof numbers,
                ",\"modbus_clients\":%s,\"live_clients\":%d,\"pushes_skipped\":%lld,"
                "\"stale_after_s\":%g,\"shift\":",
                state.modbusClients < 0 ? "null" : std::to_string(state.modbusClients).c_str(),
                liveClients, dropped, staleAfter);
  out += numbers;
  if (state.shiftName.empty()) {
    out += "null";
  } else {
    out += "{\"name\":";
    appendText(out, state.shiftName);
    std::snprintf(numbers, sizeof numbers, ",\"from\":%lld,\"to\":%lld,\"utc_offset_s\":%d}",
                  static_cast<long long>(state.shiftFrom), static_cast<long long>(state.shiftTo),
                  state.utcOffset);
    out += numbers;
  }
  out += ",\"value\":";
  // Without a sample, "value" is null and the brace closes the outer object.
  if (!newest || newest->sequence == 0) return out += "null}";
  const pages::RawValues& v = newest->values;
  // With no span, the newest value stands for itself. For span {408, 415, 3} the fields are min_px
  // 408, max_px 415, replies 3. For span {0, 0, 0} and a measured 412 they are 412, 412, 1.
  const bool spanned = span.replies > 0;
  char value[480];
  // wall_ms is wallMicros divided by 1000 in integer arithmetic, so it truncates. The closing "}}"
  // ends the value and the outer object.
  std::snprintf(value, sizeof value,
                "{\"sequence\":%llu,\"wall_ms\":%lld,\"age_s\":%.3f,\"stale\":%s,"
                "\"measured_px\":%u,\"micrometres\":%d,\"set_point_px\":%u,"
                "\"tolerance_px\":%u,\"in_tolerance\":%s,\"left_edge_px\":%u,"
                "\"right_edge_px\":%u,\"edges\":%u,\"min_px\":%u,\"max_px\":%u,\"replies\":%u}}",
                static_cast<unsigned long long>(newest->sequence),
                static_cast<long long>(newest->wallMicros / 1000), ageSeconds,
                stale ? "true" : "false", unsigned{v.mvalue}, static_cast<int>(v.micrometres),
                unsigned{v.setPoint}, unsigned{v.tolerance},
                live::InTolerance(*newest) ? "true" : "false", unsigned{v.ledge},
                unsigned{v.redge}, unsigned{v.edcnt}, unsigned{spanned ? span.min : v.mvalue},
                unsigned{spanned ? span.max : v.mvalue}, spanned ? unsigned{span.replies} : 1u);
  return out += value;
}

QByteArray Pages(const uint16_t (*pages)[15]) {
  QJsonArray both;
  // Position p*15+k (0 to 29) is mapped to its parameter word by WordNumber.
  for (int p = 0; p < 2; ++p) {
    QJsonArray words;
    for (int k = 0; k < 15; ++k) {
      const int word = paramwords::WordNumber(p * 15 + k);
      words.append(QJsonObject{{"index", k},
                               {"word", word},
                               {"name", nameOf(word)},
                               {"unit", unitOf(word)},
                               {"value", pages ? QJsonValue(pages[p][k]) : QJsonValue()}});
    }
    both.append(QJsonObject{{"page", p}, {"words", words}});
  }
  return compact(QJsonObject{{"read", pages != nullptr}, {"pages", both}});
}

QByteArray History(int64_t from, int64_t to, const history::BucketFold& fold) {
  // Columns, not rows: what the chart takes, and half the bytes.
  QJsonArray t, mn, mx, mean, sp, tol;
  // Every column gains one entry per bucket, so index i of each array describes the same bucket.
  for (const history::Bucket& b : fold.buckets()) {
    t.append(static_cast<double>(b.from));
    // An empty bucket keeps its time but has null values, which leaves a gap where the chart had
    // no data.
    const bool any = b.count > 0;
    mn.append(any ? QJsonValue(b.min) : QJsonValue());
    mx.append(any ? QJsonValue(b.max) : QJsonValue());
    // Rounded to three decimals: 412.34567 becomes round(412345.67) = 412346, then 412.346.
    mean.append(any ? QJsonValue(std::round(b.mean * 1000) / 1000) : QJsonValue());
    sp.append(any ? QJsonValue(b.setPoint) : QJsonValue());
    tol.append(any ? QJsonValue(b.tolerance) : QJsonValue());
  }
  return compact(QJsonObject{{"from", static_cast<double>(from)},
                             {"to", static_cast<double>(to)},
                             {"bucket_s", static_cast<double>(fold.width())},
                             {"time", t},
                             {"min_px", mn},
                             {"max_px", mx},
                             {"mean_px", mean},
                             {"set_point_px", sp},
                             {"tolerance_px", tol}});
}

QByteArray Events(int64_t from, int64_t to, const std::vector<history::Event>& events,
                  bool truncated) {
  QJsonArray list;
  // Events are listed in the order given; "truncated" only passes on the caller's flag.
  for (const history::Event& e : events)
    list.append(QJsonObject{{"wall_ms", static_cast<double>(e.wallMs)},
                            {"kind", QString::fromStdString(e.kind)},
                            {"text", QString::fromStdString(e.text)}});
  return compact(QJsonObject{{"from", static_cast<double>(from)},
                             {"to", static_cast<double>(to)},
                             {"truncated", truncated},
                             {"events", list}});
}

QByteArray LiveEvent(int64_t wallMs, const char* kind, const std::string& text) {
  // "type": "event" tells this message apart from the "live" pushes on the same WebSocket.
  return compact(QJsonObject{{"type", "event"},
                             {"wall_ms", static_cast<double>(wallMs)},
                             {"kind", kind},
                             {"text", QString::fromStdString(text)}});
}

}  // namespace webjson
