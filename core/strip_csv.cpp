/*
 * Writes the strip chart's sample history, and a pair of curves, as CSV text. HistoryCsv places
 * the newest sample at `newestEpoch` and dates every other sample by its monotonic distance from
 * the newest. IsoTime formats the result in UTC with milliseconds.
 */
#include "core/strip_csv.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace strip {

std::string IsoTime(double epoch) {
  // Whole milliseconds first, so that .9996 s becomes the next second, not ".1000".
  const long long ms = std::llround(epoch * 1000.0);
  long long secs = ms / 1000, frac = ms % 1000;
  // Truncating division leaves a negative remainder before 1970. For example, -0.25 s gives ms
  // -250, so secs 0 and frac -250; this step makes them secs -1 and frac 750, which prints as
  // 23:59:59.750 of the day before.
  if (frac < 0) frac += 1000, --secs;
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm utc{};
  // If gmtime_r cannot convert the second, the text is empty.
  if (!gmtime_r(&t, &utc)) return "";
  char base[32];
  std::strftime(base, sizeof base, "%Y-%m-%dT%H:%M:%S", &utc);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03lldZ", base, frac);
  return out;
}

std::string HistoryCsv(const History& history, double span, double newestEpoch) {
  std::string out =
      "sample,time,seconds_before_newest,upper_px,lower_px,set_point_px,measured_px,output_px\n";
  if (history.count == 0) return out;
  const double now = history.at(history.count - 1).t;
  int kept = 0;
  // Starts at the first sample no more than `span` seconds older than the newest. The newest
  // sample is always written, with seconds_before_newest 0.000.
  for (int i = history.firstAtOrAfter(now - span); i < history.count; ++i) {
    const Sample& s = history.at(i);
    const double before = now - s.t;
    char line[160];
    std::snprintf(line, sizeof line, "%d,%s,%.3f,%.0f,%.0f,%.0f,%.0f,%.0f\n", ++kept,
                  IsoTime(newestEpoch - before).c_str(), before, s.v[0], s.v[1], s.v[2], s.v[3],
                  s.v[4]);
    out += line;
  }
  return out;
}

std::string CurveCsv(const double* x, const uint16_t* signal, const uint16_t* threshold,
                     int count, const std::string& signalName, const std::string& thresholdName) {
  std::string out = "point,position_px," + signalName + "_counts," + thresholdName + "_counts\n";
  // A null array gives the header alone, and so does a count of zero or less.
  if (!x || !signal || !threshold) return out;
  for (int i = 0; i < count; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%d,%.0f,%u,%u\n", i + 1, x[i], unsigned{signal[i]},
                  unsigned{threshold[i]});
    out += line;
  }
  return out;
}

}  // namespace strip
