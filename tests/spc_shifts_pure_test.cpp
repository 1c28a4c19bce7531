// The shifts setting: the parser's messages, and which shift a moment falls into, over
// midnight and at a UTC offset.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
