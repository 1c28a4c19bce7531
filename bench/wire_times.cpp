/*
 * Reads the sensor's wire-times lines (order code, then in and out stamps in nanoseconds) and
 * keeps each gap whose request falls in the window and matches the order and lies within 0 to 0.5
 * s. It reports the count, the median and the 90th percentile by sorted index.
 */
#include "bench/wire_times.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

double MonotonicSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

Turnaround MeasureTurnaround(const std::string& wireTimesFile, double from, double to, int order) {
  Turnaround r;
  std::FILE* f = std::fopen(wireTimesFile.c_str(), "r");
  if (!f) return r;
  std::vector<double> gaps;
  unsigned o = 0;
  long long in = 0, out = 0;
  while (std::fscanf(f, "%u %lld %lld", &o, &in, &out) == 3) {
    const double first = in / 1e9, gap = (in - out) / 1e9;
    if (first < from || first > to || (order != 0 && static_cast<int>(o) != order)) continue;
    if (gap < 0 || gap > 0.5) continue;
    gaps.push_back(gap);
  }
  std::fclose(f);
  if (gaps.empty()) return r;
  std::sort(gaps.begin(), gaps.end());
  r.count = static_cast<int>(gaps.size());
  r.median = gaps[gaps.size() / 2];
  // With 10 gaps this index is 9, the largest, and the median takes index 5.
  r.p90 = gaps[gaps.size() * 9 / 10];
  return r;
}
