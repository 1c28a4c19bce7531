// The status line and its message history against the virtual sensor: an error set while the
// video loop runs stays on show for the hold time against the loop's routine texts and is kept
// with its time; the history can be copied and cleared; a start without a sensor says what to
// do next, claims no sensor and no read parameters, and Run says "Line Ok!" only to a reply.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "app/status_line.h"
#include "link/exchange.h"
#include "monitor/live_stats.h"
#include "platform/timing.h"
#include "state/controls.h"
#include "state/globals.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

using MessageHistory = ToolFixture;

const status::Entry* findEntry(const std::string& text) {
  const status::History& h = ::MessageHistory();
  for (size_t i = h.size(); i-- > 0;)
    if (h.at(i).text == text) return &h.at(i);
  return nullptr;
}

bool timeOfDay(const std::string& time) {
  return QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"))
      .match(QString::fromStdString(time))
      .hasMatch();
}

// Guards the mended fault: in the video loop an error stood for about 40 ms.
TEST_F(MessageHistory, AnErrorDuringTheVideoLoopStaysOnShowForTheHoldTimeAndIsKept) {
  const std::string error = "Timeout-RS-232 while reading 64 data-words!";
  bool set = false;
  int routineBefore = 0, routineHeld = 0;
  double setAt = 0, replacedAt = 0;
  StatusTexts seen([&](const std::string& text) {
    if (status::Classify(text) != status::Level::Routine) return;
    ++(set ? routineHeld : routineBefore);
  });
  LoopDriver driver(
      [&] {
        if (!set) {
          if (routineBefore < 12) return false;  // the loop is under way
          setAt = Timer();  // the hold counts from the showing, a moment later
          ShowStatusText(error.c_str());
          set = true;
          return false;
        }
        // The loop's routine texts never take the error's place: it stays past the hold.
        if (StatusLine() != error) {
          replacedAt = Timer();
        } else if (Timer() - setAt < kStatusHoldSeconds || routineHeld <= 10) {
          return false;
        } else {
          replacedAt = Timer();  // by the tool's own clock, as the hold counts
        }
        SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
        return true;
      },
      30.0);
  Click(pHandle, PANEL_BTNVideo);
  ASSERT_FALSE(driver.safetyStopUsed());
  ASSERT_TRUE(set);
  EXPECT_GE(replacedAt - setAt, kStatusHoldSeconds) << "the error left the status line early";
  EXPECT_GT(routineHeld, 10) << "the loop went on giving its routine texts meanwhile";

  const status::Entry* kept = findEntry(error);
  ASSERT_NE(kept, nullptr) << "the error is in the history";
  EXPECT_EQ(kept->level, status::Level::Error);
  EXPECT_TRUE(timeOfDay(kept->time)) << kept->time;
  EXPECT_NE(findEntry("Line Ok!"), nullptr) << "routine texts are kept too";
  EXPECT_EQ(ListBoxCount(pHandle, PANEL_LISTMessages), static_cast<int>(::MessageHistory().size()));
}

// Guards the mended fault: in the video loop the status line changed 11 times a second with
// the loop's routine texts and kept one of them after Stop. Now the line says which loop runs,
// keeps the last outcome, and says "Stopped" after Stop; the routine texts are in the history.
TEST_F(MessageHistory, TheLoopsRoutineTextsGoToTheHistoryOnlyAndStopSaysStopped) {
  struct LoopCase {
    const char* name;
    int button;
    const char* state;
  } cases[] = {
      {"run loop", PANEL_BTNRun, "Run loop running"},
      {"video loop", PANEL_BTNVideo, "Video loop running"},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    int routine = 0;
    const long long repliesBefore = LiveStats().count();
    std::vector<std::string> shown;  // each text the line changed to while the loop ran
    StatusTexts seen([&](const std::string& text) {
      routine += status::Classify(text) == status::Level::Routine;
    });
    LoopDriver driver(
        [&] {
          const std::string now = StatusLine();
          if (shown.empty() || shown.back() != now) shown.push_back(now);
          // Several cycles of the loop: the run loop says "Line Ok!" once, the video loop some
          // six routine texts a cycle.
          if (routine < 30 && LiveStats().count() < repliesBefore + 30) return false;
          SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
          return true;
        },
        30.0);
    Click(pHandle, c.button);
    ASSERT_FALSE(driver.safetyStopUsed());
    ASSERT_FALSE(shown.empty());
    for (const std::string& text : shown)
      EXPECT_NE(status::Classify(text), status::Level::Routine) << "on the line: " << text;
    EXPECT_NE(std::find(shown.begin(), shown.end(), c.state), shown.end())
        << "the line said which loop runs";
    EXPECT_LE(shown.size(), 3u) << "the line stood still while the loop ran";
    EXPECT_EQ(StatusLine(), "Stopped");
    EXPECT_NE(findEntry("Line Ok!"), nullptr) << "the routine texts are in the history";
  }
}

TEST_F(MessageHistory, OpensFromTheStatusLineAndIsCopiedAndCleared) {
  QWidget* pane = CtrlWidget(pHandle, PANEL_PANEMessages);
  ASSERT_NE(pane, nullptr);
  EXPECT_FALSE(pane->isVisibleTo(PanelWidget(pHandle)));
  SimulateCtrlEvent(pHandle, PANEL_TXTStatus, EVENT_COMMIT);  // a click on the status line
  EXPECT_TRUE(pane->isVisibleTo(PanelWidget(pHandle)));
  EXPECT_EQ(CtrlValue<int>(pHandle, PANEL_TOGGBTN_Messages), 1);

  ShowStatusText("Save cancelled - file not written!");
  Click(pHandle, PANEL_BTNMessagesCopy);
  const std::string copied = QApplication::clipboard()->text().toStdString();
  EXPECT_NE(copied.find("warning Save cancelled - file not written!\n"), std::string::npos) << copied;
  EXPECT_NE(copied.find("Echo Check - Line Ok!"), std::string::npos) << "the start-up is kept";

  Click(pHandle, PANEL_BTNMessagesClear);
  EXPECT_EQ(::MessageHistory().size(), 0u);
  EXPECT_EQ(ListBoxCount(pHandle, PANEL_LISTMessages), 0);
  Change(pHandle, PANEL_TOGGBTN_Messages, 0, EVENT_COMMIT);
  EXPECT_FALSE(pane->isVisibleTo(PanelWidget(pHandle)));
}

// The status line shows a long text cut, the whole of it in its value and its tooltip.
TEST_F(MessageHistory, ALongTextIsWholeInTheValueAndTheTooltip) {
  const char* text = "Store refused: slope outside 0..65534 - check objects and their sizes!";
  ShowStatusText(text);
  EXPECT_EQ(StatusLine(), text);
  EXPECT_EQ(CtrlWidget(pHandle, PANEL_TXTStatus)->toolTip().toStdString(), text);
}

class NoSensor : public ToolFixture {
 protected:
  void prepareSensor() override { sensor->setFault(sim::Fault::Silent); }
};

TEST_F(NoSensor, TheTimeoutIsFollowedByAHintAndNothingClaimsASensor) {
  const std::string timeout = StatusLine();
  EXPECT_EQ(status::Classify(timeout), status::Level::Error) << timeout;
  const status::History& h = ::MessageHistory();
  ASSERT_GE(h.size(), 2u);
  EXPECT_EQ(h.at(h.size() - 2).text, timeout);
  EXPECT_TRUE(h.at(h.size() - 1).hint);
  EXPECT_EQ(h.at(h.size() - 1).text, kNoSensorHint);
  const std::string tip = CtrlWidget(pHandle, PANEL_TXTStatus)->toolTip().toStdString();
  EXPECT_EQ(tip, timeout + "\n" + kNoSensorHint);

  char text[200] = "";
  GetCtrlVal(pHandle, PANEL_BADGELine, text, sizeof text);
  EXPECT_EQ(std::string(text), "Line: no sensor on " + sensor->slavePath());
  GetCtrlVal(pHandle, PANEL_TXTPageSource, text, sizeof text);
  EXPECT_STREQ(text, "Parameters: not read from a sensor");
  EXPECT_EQ(PanelWidget(pHandle)->windowTitle().toStdString(),
            "ORVEX-Zevor - " + sensor->slavePath() + " - no sensor");

  // Run with nothing answering: no "Line Ok!" at any moment, the timeout at the end.
  bool lineOk = false;
  StatusTexts seen([&](const std::string& t) { lineOk = lineOk || t == "Line Ok!"; });
  SetLinkTimeoutScale(0.2);
  Click(pHandle, PANEL_BTNRun);
  EXPECT_FALSE(lineOk);
  EXPECT_EQ(StatusLine(), "Timeout RS232-Line!");
}

}  // namespace
