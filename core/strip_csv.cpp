#include "core/strip_csv.h"

#include <cstdio>

namespace strip {

std::string HistoryCsv(const History& history, double span) {
  std::string out = "sample,upper,lower,set_point,measured,output\n";
  if (history.count == 0) return out;
  const double now = history.at(history.count - 1).t;
  int kept = 0;
  for (int i = history.firstAtOrAfter(now - span); i < history.count; ++i) {
    const double* v = history.at(i).v;
    char line[96];
    std::snprintf(line, sizeof line, "%d,%.0f,%.0f,%.0f,%.0f,%.0f\n", ++kept, v[0], v[1], v[2],
                  v[3], v[4]);
    out += line;
  }
  return out;
}

}  // namespace strip
