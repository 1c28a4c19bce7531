/*
 * Turns stored per-second rows into the text of the history command: a CSV with one header line,
 * or a JSON array with one object per row. Both forms take their names from kNames and their
 * values from fields, so the k-th CSV column and the k-th JSON key hold the same quantity.
 */
#include "cli/history_format.h"

#include <charconv>
#include <ctime>

namespace cli {

namespace {

// The names both forms use; the units are part of the names.
const char* const kNames[] = {"time", "second", "count", "min_px", "max_px", "mean_px",
                              "sum_squares_px2", "in_tolerance", "set_point_px",
                              "tolerance_px", "connected"};

// The shortest text that reads back as the same double: a reader gets the stored value.
std::string number(double v) {
  char buf[64];
  // Without a format, to_chars gives the shortest text that reads back to the same double, so 0.1
  // prints as 0.1.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The order here must match kNames item for item, because HistoryJson pairs names and values by
// index.
std::vector<std::string> fields(const history::SecondRow& r) {
  return {UtcText(r.second),          std::to_string(r.second),
          std::to_string(r.count),    std::to_string(r.min),
          std::to_string(r.max),      number(r.mean),
          number(r.sumSquares),       std::to_string(r.inTolerance),
          std::to_string(r.setPoint), std::to_string(r.tolerance),
          r.connected ? "true" : "false"};
}

}  // namespace

std::string UtcText(long long seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string HistoryCsv(const std::vector<history::SecondRow>& rows) {
  std::string out;
  // The header is written even when there are no rows, so an empty range still gives one line.
  for (const char* n : kNames) out += std::string(out.empty() ? "" : ",") + n;
  out += "\n";
  for (const history::SecondRow& r : rows) {
    std::string line;
    for (const std::string& f : fields(r)) line += (line.empty() ? "" : ",") + f;
    out += line + "\n";
  }
  return out;
}

std::string HistoryJson(const std::vector<history::SecondRow>& rows) {
  std::string out = "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> f = fields(rows[i]);
    out += i ? ",\n {" : "\n {";
    for (size_t k = 0; k < f.size(); ++k)
      out += std::string(k ? ", " : "") + "\"" + kNames[k] + "\": " + (k == 0 ? "\"" + f[k] + "\"" : f[k]);
    out += "}";
  }
  // With no rows the result is "[]" and a newline.
  return out + (rows.empty() ? "]\n" : "\n]\n");
}

}  // namespace cli
