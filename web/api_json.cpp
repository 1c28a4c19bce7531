#include "web/api_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "core/param_words.h"

namespace webjson {

namespace {

QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// The unit of parameter word `word` as the window's labels give it.
const char* unitOf(int word) {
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
  if (word == 30 || word == 32) name += " (low word)";
  if (word == 31 || word == 33) name += " (high word)";
  return QString::fromStdString(name);
}

}  // namespace

QByteArray Live(const LiveSample* newest, double ageSeconds, bool stale,
                const WebServiceState& state, double staleAfter, int liveClients,
                long long dropped) {
  QJsonObject o{{"type", "live"},
                {"device", QString::fromStdString(state.device)},
                {"connected", state.connected},
                {"polling", state.polling},
                {"broker", state.broker.empty() ? QJsonValue() : QString::fromStdString(state.broker)},
                {"modbus_clients", state.modbusClients < 0 ? QJsonValue() : state.modbusClients},
                {"live_clients", liveClients},
                {"pushes_skipped", static_cast<double>(dropped)},
                {"stale_after_s", staleAfter}};
  if (state.shiftName.empty())
    o["shift"] = QJsonValue();
  else
    o["shift"] = QJsonObject{{"name", QString::fromStdString(state.shiftName)},
                             {"from", static_cast<double>(state.shiftFrom)},
                             {"to", static_cast<double>(state.shiftTo)},
                             {"utc_offset_s", state.utcOffset}};
  if (!newest || newest->sequence == 0) {
    o["value"] = QJsonValue();
    return compact(o);
  }
  const pages::RawValues& v = newest->values;
  o["value"] = QJsonObject{
      {"sequence", static_cast<double>(newest->sequence)},
      {"wall_ms", static_cast<double>(newest->wallMicros / 1000)},
      {"age_s", std::round(ageSeconds * 1000) / 1000},
      {"stale", stale},
      {"measured_px", v.mvalue},
      {"micrometres", v.micrometres},
      {"set_point_px", v.setPoint},
      {"tolerance_px", v.tolerance},
      {"in_tolerance", live::InTolerance(*newest)},
      {"left_edge_px", v.ledge},
      {"right_edge_px", v.redge},
      {"edges", v.edcnt}};
  return compact(o);
}

QByteArray Pages(const uint16_t (*pages)[15]) {
  QJsonArray both;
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
  for (const history::Bucket& b : fold.buckets()) {
    t.append(static_cast<double>(b.from));
    const bool any = b.count > 0;
    mn.append(any ? QJsonValue(b.min) : QJsonValue());
    mx.append(any ? QJsonValue(b.max) : QJsonValue());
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
  return compact(QJsonObject{{"type", "event"},
                             {"wall_ms", static_cast<double>(wallMs)},
                             {"kind", kind},
                             {"text", QString::fromStdString(text)}});
}

}  // namespace webjson
