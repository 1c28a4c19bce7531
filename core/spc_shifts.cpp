/*
 * Parses the shift setting into start minutes after local midnight, finds the shift a UTC second
 * falls into, and formats local clock times, dates and UTC offsets. ParseShifts fills a ShiftTable
 * that ShiftAt then searches, and NameOfShiftRange uses ShiftAt to test whether a range is exactly
 * one shift before naming it with LocalDateTime. Each time function adds the caller's offset to
 * UTC seconds and splits the result with FloorDiv, so times before 1970 still land on the right
 * local day.
 */
#include "core/spc_shifts.h"

#include <algorithm>
#include <cstdio>

#include "core/civil_date.h"
#include "core/spc_subgroups.h"

namespace spc {

namespace {

// Strips spaces and tabs only; a string with nothing else becomes empty.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Splits on commas and checks each entry in turn. The first bad entry ends the parse with a
// message naming it by its 1-based place, and `out` is written only after every entry has passed.
// A trailing comma, as in "06:00,", leaves an empty last entry and fails with "shift 2 has no
// start time".
bool ParseShifts(const std::string& text, ShiftTable* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (trim(text).empty())
    return fail("no shift start given (expected local start times such as 06:00,14:00,22:00)");
  ShiftTable table;
  size_t pos = 0;
  for (int number = 1;; ++number) {
    const size_t comma = text.find(',', pos);
    const std::string entry = trim(text.substr(pos, comma == std::string::npos ? std::string::npos
                                                                                : comma - pos));
    const std::string which = "shift " + std::to_string(number);
    if (entry.empty()) return fail(which + " has no start time");
    const std::string quoted = which + " (\"" + entry + "\")";
    const size_t colon = entry.find(':');
    if (colon == std::string::npos)
      return fail(quoted + ": expected a local time as HH:MM");
    const std::string hh = entry.substr(0, colon), mm = entry.substr(colon + 1);
    // Accepts one or two hour digits and exactly two minute digits, so "6:00" passes while "06:5"
    // and "+6:00" fail. The digit and length checks also keep std::stoi from throwing.
    if (!allDigits(hh) || !allDigits(mm) || hh.size() > 2 || mm.size() != 2)
      return fail(quoted + ": expected a local time as HH:MM");
    const int hours = std::stoi(hh), minutes = std::stoi(mm);
    if (hours > 23) return fail(quoted + ": the hour runs from 00 to 23");
    if (minutes > 59) return fail(quoted + ": the minute runs from 00 to 59");
    const int start = hours * 60 + minutes;
    for (size_t i = 0; i < table.starts.size(); ++i)
      if (table.starts[i] == start)
        return fail(quoted + " starts when shift " + std::to_string(i + 1) + " does");
    table.starts.push_back(start);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  *out = table;
  return true;
}

// Worked example with starts 360, 840 and 1320 (06:00, 14:00, 22:00). At local 03:00 (minute 180)
// no start lies at or before it, so the shift is index 2, which began at 22:00 the day before and
// ends at 06:00 today. At 23:00 no later start exists, so the span ends at tomorrow's 06:00.
ShiftSpan ShiftAt(const ShiftTable& shifts, int64_t second, int utcOffset) {
  ShiftSpan span;
  if (shifts.starts.empty()) return span;
  const int64_t local = second + utcOffset;
  const int64_t day = FloorDiv(local, 86400);
  // Because day is floored, local - day * 86400 stays within 0..86399 even for negative local
  // seconds, so minuteOfDay is 0..1439.
  const int64_t minuteOfDay = (local - day * 86400) / 60;
  // The latest start at or before the time of day; before the day's first start it is the
  // last shift of the day before, which runs over midnight.
  int current = -1, next = -1;
  for (size_t i = 0; i < shifts.starts.size(); ++i) {
    const int s = shifts.starts[i];
    if (s <= minuteOfDay && (current < 0 || s > shifts.starts[current])) current = static_cast<int>(i);
    if (s > minuteOfDay && (next < 0 || s < shifts.starts[next])) next = static_cast<int>(i);
  }
  int64_t startDay = day, endDay = day;
  if (current < 0) {  // before the first start of the day
    current = static_cast<int>(std::max_element(shifts.starts.begin(), shifts.starts.end()) -
                               shifts.starts.begin());
    startDay = day - 1;
  }
  if (next < 0) {  // after the last start: the next shift begins tomorrow
    next = static_cast<int>(std::min_element(shifts.starts.begin(), shifts.starts.end()) -
                            shifts.starts.begin());
    endDay = day + 1;
  }
  span.index = current;
  // Subtracting the offset turns local day-and-minute back into UTC seconds. With a single start,
  // the span is a whole day.
  span.start = startDay * 86400 + int64_t{shifts.starts[current]} * 60 - utcOffset;
  span.end = endDay * 86400 + int64_t{shifts.starts[next]} * 60 - utcOffset;
  return span;
}

std::string ShiftName(int index) { return "Shift " + std::to_string(index + 1); }

// Requires `from` and `to` to be exactly the bounds of the shift found at `from`. The date is the
// first ten characters of LocalDateTime, the local date the shift starts on, so a 22:00 night
// shift takes the date before midnight.
std::string NameOfShiftRange(const ShiftTable& shifts, int64_t from, int64_t to, int utcOffset) {
  const ShiftSpan span = ShiftAt(shifts, from, utcOffset);
  if (span.index < 0 || span.start != from || span.end != to) return "";
  return ShiftName(span.index) + ", " + LocalDateTime(from, utcOffset).substr(0, 10);
}

std::string ClockText(int minutesOfDay) {
  char text[8];
  // The hour is taken modulo 24, so 1440 minutes prints as 00:00.
  std::snprintf(text, sizeof text, "%02d:%02d", (minutesOfDay / 60) % 24, minutesOfDay % 60);
  return text;
}

// Floors to the local day and lets CivilFromDays give the calendar date. Seconds are dropped, so
// 14:05:59 prints as 14:05.
std::string LocalDateTime(int64_t second, int utcOffset) {
  const int64_t local = second + utcOffset;
  const int64_t days = FloorDiv(local, 86400);
  const int64_t minuteOfDay = (local - days * 86400) / 60;
  const CivilDate date = CivilFromDays(days);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %s", static_cast<long long>(date.year),
                date.month, date.day,
                ClockText(static_cast<int>(minuteOfDay)).c_str());
  return text;
}

std::string OffsetText(int utcOffset) {
  if (utcOffset == 0) return "UTC";
  // Formats the magnitude and writes the sign separately: -19800 gives 5 hours and 1800 / 60 = 30
  // minutes, "UTC-05:30". Any leftover seconds of the offset are not shown.
  const int a = utcOffset < 0 ? -utcOffset : utcOffset;
  char text[16];
  std::snprintf(text, sizeof text, "UTC%c%02d:%02d", utcOffset < 0 ? '-' : '+', a / 3600,
                (a % 3600) / 60);
  return text;
}

}  // namespace spc
