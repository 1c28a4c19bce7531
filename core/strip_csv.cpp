#include "core/strip_csv.h"

#include <cstdio>

#include "core/strip_math.h"

namespace strip {

std::string HistoryCsv(const double* history) {
  std::string out = "sample,upper,lower,set_point,measured,output\n";
  int kept = 0;
  for (int k = 0; k < kSamples; ++k) {
    const double* s = history + k * kTraces;
    bool filled = false;
    for (int t = 0; t < kTraces; ++t) filled = filled || s[t] != 0.0;
    // A real sample always has a lower limit of at least 1.
    if (!filled) continue;
    char line[96];
    std::snprintf(line, sizeof line, "%d,%.0f,%.0f,%.0f,%.0f,%.0f\n", ++kept, s[0], s[1], s[2],
                  s[3], s[4]);
    out += line;
  }
  return out;
}

}  // namespace strip
