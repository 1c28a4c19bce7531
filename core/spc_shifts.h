// Shifts of a working day from the setting `shifts=06:00,14:00,22:00`: the local times at which
// each shift starts; a shift ends where the next begins (the last at the first of the next
// day). Pure: the caller passes the UTC offset in force (seconds east of UTC), so no time-zone
// database is read. ParseShifts() returns false with a message naming the entry at fault.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace spc {

struct ShiftTable {
  std::vector<int> starts;  // minutes after local midnight, in the order given (shift 1 first)
};

// `text` is the setting's value ("06:00,14:00,22:00"); spaces around an entry are allowed,
// hours may have one digit. The shifts may be listed in any order (a plant whose first shift
// is the night shift lists 22:00 first); no two may start at the same time.
bool ParseShifts(const std::string& text, ShiftTable* out, std::string* error);

struct ShiftSpan {
  int index = -1;            // 0-based, in the order of the setting
  int64_t start = 0, end = 0;  // seconds since 1970 UTC, [start, end)
};

// The shift `second` falls into. `utcOffset` in seconds (3600 for UTC+01:00). An empty table
// gives index -1.
ShiftSpan ShiftAt(const ShiftTable& shifts, int64_t second, int utcOffset);

// "Shift 2" for index 1: shifts are named by their place in the setting.
std::string ShiftName(int index);
// "Shift 2, 2026-12-17" (the local date the shift starts on) when [from, to) is exactly one
// shift; empty otherwise.
std::string NameOfShiftRange(const ShiftTable& shifts, int64_t from, int64_t to, int utcOffset);

// "06:00" for 360 minutes after midnight.
std::string ClockText(int minutesOfDay);
// "2026-12-17 14:05" for `second` (UTC) seen at `utcOffset`.
std::string LocalDateTime(int64_t second, int utcOffset);
// "UTC+01:00", "UTC-05:30", "UTC".
std::string OffsetText(int utcOffset);

}  // namespace spc
