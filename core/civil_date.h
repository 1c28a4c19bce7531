// The calendar date of a day counted from 1970-01-01 (the proleptic Gregorian calendar), by
// arithmetic alone: no time zone, no C library. Pure.
#pragma once
#include <cstdint>

struct CivilDate {
  int64_t year;
  int month;  // 1-12
  int day;    // 1-31
};

// `days` since 1970-01-01; negative for earlier days.
inline CivilDate CivilFromDays(int64_t days) {
  // Eras of 400 years that start on 1 March, so that the leap day comes last.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}
