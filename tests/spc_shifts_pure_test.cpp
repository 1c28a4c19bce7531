// The shifts setting: the parser's messages, which shift a moment falls into, over midnight
// and at a UTC offset, and the report's capability split at the shifts' starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/spc.h"
#include "core/spc_shifts.h"

namespace {

TEST(ShiftSetting, BadEntriesAreNamedWithTheirFault) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"", "no shift start given"},
      {"  ", "no shift start given"},
      {"06:00,,22:00", "shift 2 has no start time"},
      {"06:00,14:00,", "shift 3 has no start time"},
      {"0600", "shift 1 (\"0600\"): expected a local time as HH:MM"},
      {"06:00,2pm", "shift 2 (\"2pm\"): expected a local time as HH:MM"},
      {"6:5", "expected a local time as HH:MM"},
      {"-1:00", "expected a local time as HH:MM"},
      {"24:00", "shift 1 (\"24:00\"): the hour runs from 00 to 23"},
      {"06:60", "the minute runs from 00 to 59"},
      {"06:00,14:00,06:00", "shift 3 (\"06:00\") starts when shift 1 does"},
  };
  for (const auto& c : cases) {
    spc::ShiftTable t;
    t.starts = {1};
    std::string error;
    EXPECT_FALSE(spc::ParseShifts(c.text, &t, &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    EXPECT_EQ(t.starts, std::vector<int>{1}) << "a failed parse leaves the table alone";
  }
  spc::ShiftTable t;
  std::string error;
  ASSERT_TRUE(spc::ParseShifts(" 22:00, 6:00 ,14:30", &t, &error)) << error;
  EXPECT_EQ(t.starts, (std::vector<int>{22 * 60, 6 * 60, 14 * 60 + 30}));
}

// 2026-12-17 00:00:00 UTC.
constexpr int64_t kDay = 1797465600;

TEST(ShiftSetting, AMomentFallsIntoTheShiftThatStartedLast) {
  spc::ShiftTable t;
  std::string error;
  // The night shift listed first, as a plant that starts its week with it would.
  ASSERT_TRUE(spc::ParseShifts("22:00,06:00,14:00", &t, &error)) << error;
  const struct {
    const char* name;
    int64_t at;
    int offset;
    int index;
    int64_t start, end;
  } cases[] = {
      {"night, before midnight", kDay + 23 * 3600, 0, 0, kDay + 22 * 3600, kDay + 30 * 3600},
      {"night, after midnight", kDay + 30 * 3600 - 1, 0, 0, kDay + 22 * 3600, kDay + 30 * 3600},
      {"early, on its first second", kDay + 6 * 3600, 0, 1, kDay + 6 * 3600, kDay + 14 * 3600},
      {"late, on its last second", kDay + 22 * 3600 - 1, 0, 2, kDay + 14 * 3600, kDay + 22 * 3600},
      // 05:30 UTC is 06:30 at UTC+01:00: the early shift, which began at 05:00 UTC.
      {"early at UTC+01:00", kDay + 5 * 3600 + 1800, 3600, 1, kDay + 5 * 3600, kDay + 13 * 3600},
      // 02:00 UTC is 21:00 the day before at UTC-05:00: the late shift of that day.
      {"late at UTC-05:00", kDay + 2 * 3600, -5 * 3600, 2, kDay - 5 * 3600, kDay + 3 * 3600},
  };
  for (const auto& c : cases) {
    const spc::ShiftSpan s = spc::ShiftAt(t, c.at, c.offset);
    EXPECT_EQ(s.index, c.index) << c.name;
    EXPECT_EQ(s.start, c.start) << c.name;
    EXPECT_EQ(s.end, c.end) << c.name;
  }
  // One shift a day runs from its start to the same time the next day.
  ASSERT_TRUE(spc::ParseShifts("06:00", &t, &error));
  const spc::ShiftSpan one = spc::ShiftAt(t, kDay + 3600, 0);
  EXPECT_EQ(one.start, kDay - 18 * 3600);
  EXPECT_EQ(one.end, kDay + 6 * 3600);
}

TEST(ShiftSetting, LocalTimesAsTheReportShowsThem) {
  EXPECT_EQ(spc::LocalDateTime(kDay + 6 * 3600 + 5 * 60, 0), "2026-12-17 06:05");
  EXPECT_EQ(spc::LocalDateTime(kDay + 3600, -2 * 3600), "2026-12-16 23:00");
  EXPECT_EQ(spc::LocalDateTime(951782400, 0), "2000-02-29 00:00");  // a leap day
  EXPECT_EQ(spc::OffsetText(3600), "UTC+01:00");
  EXPECT_EQ(spc::OffsetText(-(5 * 3600 + 1800)), "UTC-05:30");
}

// A day and an hour of rows, one second of three replies at the start of every minute, whose
// level tells the UTC hour it was made in: 500 px from 06:00 to 14:00, 502 px from 14:00 to
// 22:00, 498 px in the night. A per-shift mean shows exactly where the split fell.
std::vector<history::SecondRow> LevelledDay() {
  std::vector<history::SecondRow> rows;
  for (int64_t t = kDay; t < kDay + 36 * 3600; t += 60) {
    const int hour = static_cast<int>((t - kDay) / 3600 % 24);
    const int v = hour >= 6 && hour < 14 ? 500 : hour >= 14 && hour < 22 ? 502 : 498;
    history::SecondRow r;
    r.second = t;
    r.count = 3;
    r.min = static_cast<uint16_t>(v - 1);
    r.max = static_cast<uint16_t>(v + 1);
    r.mean = v;
    r.sumSquares = double(v - 1) * (v - 1) + double(v) * v + double(v + 1) * (v + 1);
    r.inTolerance = 3;
    r.setPoint = 500;
    r.tolerance = 10;
    rows.push_back(r);
  }
  return rows;
}

TEST(ShiftCapability, TheReportSplitsAtTheLocalShiftStarts) {
  struct Entry {
    const char* name;
    int64_t from, to;  // hours after kDay
    int minutes;
    double mean;
  };
  const struct {
    const char* name;
    int offset;
    int64_t from, to;  // hours after kDay
    std::vector<Entry> shifts;
  } cases[] = {
      {"a day from mid-shift, the night over midnight", 0, 10, 34,
       {{"Shift 2", 10, 14, 240, 500}, {"Shift 3", 14, 22, 480, 502},
        {"Shift 1", 22, 30, 480, 498}, {"Shift 2", 30, 34, 240, 500}}},
      // At UTC+01:00 every shift starts an hour earlier in UTC, so each takes in the last hour
      // of the level before it.
      {"the same day at UTC+01:00", 3600, 10, 34,
       {{"Shift 2", 10, 13, 180, 500},
        {"Shift 3", 13, 21, 480, (60 * 500 + 420 * 502) / 480.0},
        {"Shift 1", 21, 29, 480, (60 * 502 + 420 * 498) / 480.0},
        {"Shift 2", 29, 34, 300, (60 * 498 + 240 * 500) / 300.0}}},
      {"an hour inside one shift", 0, 7, 8, {{"Shift 2", 7, 8, 60, 500}}},
      {"the night shift alone", 0, 22, 30, {{"Shift 1", 22, 30, 480, 498}}},
  };
  spc::ShiftTable table;
  std::string error;
  ASSERT_TRUE(spc::ParseShifts("22:00,06:00,14:00", &table, &error)) << error;
  const std::vector<history::SecondRow> rows = LevelledDay();
  for (const auto& c : cases) {
    spc::ReportRequest request;
    request.from = kDay + c.from * 3600;
    request.to = kDay + c.to * 3600;
    request.utcOffset = c.offset;
    request.shifts = table;
    spc::ShiftReport r;
    ASSERT_TRUE(spc::BuildShiftReport(rows, request, &r, &error)) << c.name << ": " << error;
    ASSERT_EQ(r.shifts.size(), c.shifts.size()) << c.name;
    for (size_t i = 0; i < c.shifts.size(); ++i) {
      const Entry& e = c.shifts[i];
      const spc::Capability& got = r.shifts[i];
      EXPECT_EQ(got.name, e.name) << c.name << " #" << i;
      EXPECT_EQ(got.from, kDay + e.from * 3600) << c.name << " #" << i;
      EXPECT_EQ(got.to, kDay + e.to * 3600) << c.name << " #" << i;
      EXPECT_EQ(got.minutes, e.minutes) << c.name << " #" << i;
      EXPECT_NEAR(got.mean, e.mean, 1e-9) << c.name << " #" << i;
      EXPECT_TRUE(got.withinValid) << c.name << " #" << i << ": " << got.none;
    }
  }
  spc::ReportRequest none;
  none.from = kDay + 10 * 3600;
  none.to = kDay + 34 * 3600;
  spc::ShiftReport r;
  ASSERT_TRUE(spc::BuildShiftReport(rows, none, &r, &error)) << error;
  EXPECT_TRUE(r.shifts.empty()) << "no shifts set, no per-shift figures";
}

TEST(ShiftCapability, ARangeOfExactlyOneShiftIsNamedWithItsLocalDate) {
  spc::ShiftTable t;
  std::string error;
  ASSERT_TRUE(spc::ParseShifts("22:00,06:00,14:00", &t, &error)) << error;
  const struct {
    int64_t from, to;
    int offset;
    const char* name;
  } cases[] = {
      {kDay + 14 * 3600, kDay + 22 * 3600, 0, "Shift 3, 2026-12-17"},
      {kDay + 22 * 3600, kDay + 30 * 3600, 0, "Shift 1, 2026-12-17"},  // ends the next day
      {kDay - 3600, kDay + 7 * 3600, -3600, "Shift 1, 2026-12-16"},  // 22:00 at UTC-01:00
      {kDay + 14 * 3600, kDay + 21 * 3600, 0, ""},   // part of a shift
      {kDay + 6 * 3600, kDay + 22 * 3600, 0, ""},    // two shifts
  };
  for (const auto& c : cases)
    EXPECT_EQ(spc::NameOfShiftRange(t, c.from, c.to, c.offset), c.name) << c.from;
}

}  // namespace
