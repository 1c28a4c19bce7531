// What the status line does with a text: its level from its words, how long an outcome holds
// against the loops' routine texts (on a fake clock), and a history that keeps the newest.
#include <gtest/gtest.h>

#include <string>

#include "core/status_texts.h"

namespace {

using status::Level;

// One row of the level table; the name is only for reading results, so it must be unique and fit
// in a test name.
struct LevelCase {
  const char* name;
  const char* text;
  Level expected;
};
// Lets gtest name a failing row by its name, not by dumping the struct's bytes.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

// Trailing dots say nothing by themselves: "Timeout-RS-232..." is an error, yet a firmware text
// ending in " ..." is info, so the level must come from the words.
const LevelCase kLevels[] = {
    {"LoopLineOkIsRoutine", "Line Ok!", Level::Routine},
    {"BlockWaitIsRoutine", "Waiting for Data[64] Block 2 ...", Level::Routine},
    {"BlockReceivedIsRoutine", "Data[64] block received!", Level::Routine},
    {"TransmitStepIsRoutine", "Transmit ...", Level::Routine},
    {"TimeoutEndingInDotsIsAnError", "Timeout-RS-232...", Level::Error},
    {"RunTimeoutIsAnError", "Timeout RS232-Line!", Level::Error},
    {"RefusedStoreIsAnError", "Store refused: slope outside 0..65534 - check objects and their sizes!", Level::Error},
    {"PortThatCannotOpenIsAnError", "Cannot open port - COM2 /dev/x", Level::Error},
    {"NotVerifiedSendIsAnError", "RAM: word 9 sent 5, sensor holds 6 - not verified!", Level::Error},
    {"CancelledSaveIsAWarning", "Save cancelled - file not written!", Level::Warning},
    {"PortGoneIsAWarning", "COM1 /dev/ttyUSB0 has gone: waiting for it to come back", Level::Warning},
    {"GetOutcomeIsInfo", "Parameter-frame received! - Line Ok!", Level::Info},
    {"EchoOutcomeIsInfo", "Echo Check - Line Ok!", Level::Info},
    {"FirmwareTextIsInfo", "ORVEX virtual sensor V2.20", Level::Info},
    {"FirmwareTextEndingInDotsIsInfo", "ORVEX virtual sensor V2.20 - firmware text of seventy-two characters ...", Level::Info},
    {"VerifiedSendIsInfo", "RAM: parameters written and verified!", Level::Info},
};

class Levels : public ::testing::TestWithParam<LevelCase> {};
TEST_P(Levels, FollowTheWordsOfTheText) {
  EXPECT_EQ(status::Classify(GetParam().text), GetParam().expected) << GetParam().text;
}
// Each generated test takes its row's name as suffix, e.g.
// Table/Levels.FollowTheWordsOfTheText/RunTimeoutIsAnError.
INSTANTIATE_TEST_SUITE_P(Table, Levels, ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return std::string(info.param.name); });

// An error at t=10 holds against routine texts until t=13; a newer outcome replaces it at once.
TEST(StatusHold, AnOutcomeHoldsThreeSecondsAgainstRoutineTextsOnly) {
  // The hold spans 3.0 seconds; every offer passes its own time, so the test runs on a fake clock,
  // and the return value says whether the text is now shown.
  status::Hold hold(3.0);
  EXPECT_TRUE(hold.offer("Line Ok!", Level::Routine, 9.0));
  EXPECT_TRUE(hold.offer("Timeout-RS-232 while reading 64 data-words!", Level::Error, 10.0));
  // 10.1 and 12.99 both lie before 10 + 3 = 13, so routine texts are refused.
  EXPECT_FALSE(hold.offer("Line Ok!", Level::Routine, 10.1));
  EXPECT_FALSE(hold.offer("Data[64] block received!", Level::Routine, 12.99));
  EXPECT_EQ(hold.shown(), "Timeout-RS-232 while reading 64 data-words!");
  // The boundary is inclusive: at exactly 13.0 the routine text replaces the error.
  EXPECT_TRUE(hold.offer("Line Ok!", Level::Routine, 13.0));
  EXPECT_TRUE(hold.offer("Line Ok!", Level::Routine, 13.1)) << "a routine text holds nothing";

  EXPECT_TRUE(hold.offer("Parameter-frame received! - Line Ok!", Level::Info, 20.0));
  // Only routine texts wait; a warning at 20.5 replaces the info from 20.0 at once and restarts
  // the hold.
  EXPECT_TRUE(hold.offer("Save cancelled - file not written!", Level::Warning, 20.5))
      << "a newer outcome is shown at once";
  // 23.4 lies before 20.5 + 3 = 23.5, so the warning still holds.
  EXPECT_FALSE(hold.offer("Waiting for parameter-frame ...", Level::Routine, 23.4));
  EXPECT_EQ(hold.shown(), "Save cancelled - file not written!");
}

TEST(StatusHistory, KeepsTheNewestEntriesOldestFirst) {
  status::History history(500);
  // 1203 pushes into a capacity of 500 keep texts 703 to 1202, since 1203 - 500 = 703.
  for (int i = 0; i < 1203; ++i)
    history.push({"12:00:00.000", "text " + std::to_string(i), Level::Info, false});
  ASSERT_EQ(history.size(), 500u);
  EXPECT_EQ(history.at(0).text, "text 703");
  EXPECT_EQ(history.at(499).text, "text 1202");
  // push returns the index of the entry it dropped.
  EXPECT_EQ(history.push({"12:00:01.000", "Line Ok!", Level::Routine, false}), 0) << "the oldest goes";
  history.clear();
  EXPECT_EQ(history.size(), 0u);
  // A flood of routine texts (the video loop) makes room among themselves: the error stays.
  history.push({"06:12:02.000", "Line Ok!", Level::Routine, false});
  history.push({"06:12:02.500", "Timeout-RS-232 while reading 64 data-words!", Level::Error, false});
  for (int i = 0; i < 5000; ++i) history.push({"06:12:03.000", "Line Ok!", Level::Routine, false});
  ASSERT_EQ(history.size(), 500u);
  EXPECT_EQ(history.at(0).text, "Timeout-RS-232 while reading 64 data-words!");
  // The error sits at index 0, so the next routine push drops index 1, the oldest routine entry.
  EXPECT_EQ(history.push({"06:12:04.000", "Line Ok!", Level::Routine, false}), 1);
  history.clear();
  history.push({"06:12:03.250", "Timeout-RS-232...", Level::Error, false});
  // The last field marks a hint, printed as "hint" in place of the level; the level word is padded
  // to eight characters, as "error   " and "hint    " show.
  history.push({"06:12:03.251", "check the cable", Level::Info, true});
  EXPECT_EQ(history.text(),
            "06:12:03.250  error   Timeout-RS-232...\n06:12:03.251  hint    check the cable\n");
}

}  // namespace
