// The keys of the main window against the virtual sensor: each key does what its button does,
// on the wire and on the screen; Esc ends a running loop; a dimmed button's key does nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

#include "state/controls.h"
#include "state/globals.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

// Fixture that sends key clicks to the main panel's widget. Each test starts with that window
// active and the sensor's log of received frames empty, so later counts cover only what the keys
// sent.
class Keyboard : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    window = PanelWidget(pHandle);
    window->activateWindow();
    // Key clicks go to the active window. Without this wait a press could land nowhere, and the
    // test would fail later with misleading counts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Drops whatever the sensor logged during the fixture's set-up.
    sensor->clearReceived();
  }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window, key, modifiers);
  }
  QWidget* window = nullptr;
};

// One row of the page-key table: the Ctrl digit, the address of the page handle that should be on
// show, and the toggle that should be the only one set.
struct PageKey {
  const char* name;
  Qt::Key key;
  int* shown;
  int toggle;
};

TEST_F(Keyboard, CtrlDigitsShowThePagesAndAPageKeyPressedAgainKeepsItsPage) {
  // The third row repeats Ctrl+3. Pressing the key of the page already shown must leave that page
  // shown and its toggle on, not switch it off.
  const PageKey rows[] = {{"Para2", Qt::Key_2, &pPara2, PANEL_TOGGBTN_Para2},
                          {"Calib", Qt::Key_3, &pCalib, PANEL_TOGGBTN_Calib},
                          {"CalibAgain", Qt::Key_3, &pCalib, PANEL_TOGGBTN_Calib},
                          {"Para1", Qt::Key_1, &pPara1, PANEL_TOGGBTN_Para1}};
  for (const PageKey& r : rows) {
    SCOPED_TRACE(r.name);
    press(r.key, Qt::ControlModifier);
    // Handles are compared by address, so only the row's page may be visible. After Ctrl+2: Para2
    // true, Para1 and Calib false.
    for (int* page : {&pPara1, &pPara2, &pCalib}) EXPECT_EQ(PanelVisible(*page), page == r.shown);
    for (int t : {PANEL_TOGGBTN_Para1, PANEL_TOGGBTN_Para2, PANEL_TOGGBTN_Calib})
      EXPECT_EQ(CtrlValue<int>(pHandle, t), t == r.toggle ? 1 : 0);
  }
}

TEST_F(Keyboard, CtrlGReadsBothPagesAndCtrlSWritesThem) {
  press(Qt::Key_G, Qt::ControlModifier);
  // Two requests of order 2, one per page.
  EXPECT_EQ(CountOrders(sensor->receivedFrames(), 2), 2);
  press(Qt::Key_S, Qt::ControlModifier);
  // The log is not cleared after Ctrl+G, so only the order 1 frames, the two writes, are counted
  // here.
  EXPECT_EQ(CountOrders(sensor->receivedFrames(), 1), 2);
  EXPECT_EQ(StatusLine(), "RAM: parameters written and verified!");
}

struct LoopKey {
  const char* name;
  Qt::Key key;
  int order;  // the request each cycle of the loop sends
};

// Parameterised by LoopKey, so one test body covers both loop keys.
class KeyboardLoop : public Keyboard, public ::testing::WithParamInterface<LoopKey> {};

TEST_P(KeyboardLoop, TheKeyStartsTheLoopAndEscEndsIt) {
  // The callback returns false until the loop has sent three requests of its order. Then it
  // presses Esc and returns true, so the loop should end by Esc and not by the driver's safety
  // stop.
  LoopDriver esc([&] {
    if (CountOrders(sensor->receivedFrames(), GetParam().order) < 3) return false;
    QTest::keyClick(window, Qt::Key_Escape);
    return true;
  });
  press(GetParam().key);
  EXPECT_FALSE(esc.safetyStopUsed()) << "Esc did not end the loop";
  // After Esc the stop flag must be 1 and Run must be usable again.
  EXPECT_EQ(stop_flag, 1);
  EXPECT_FALSE(Dimmed(pHandle, PANEL_BTNRun));
}

// The lambda names each instance from its row, as in Table/KeyboardLoop.F5Run.
INSTANTIATE_TEST_SUITE_P(Table, KeyboardLoop,
                         ::testing::Values(LoopKey{"F5Run", Qt::Key_F5, 8},
                                           LoopKey{"F6Video", Qt::Key_F6, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Keyboard, ADimmedButtonsKeyDoesNothing) {
  // With Get dimmed, Ctrl+G must send no frame at all. The log is empty since SetUp.
  SetCtrlAttribute(pHandle, PANEL_BTNGet, ATTR_DIMMED, 1);
  press(Qt::Key_G, Qt::ControlModifier);
  EXPECT_TRUE(sensor->receivedFrames().empty());
  auto* run = qobject_cast<QAbstractButton*>(CtrlWidget(pHandle, PANEL_BTNRun));
  ASSERT_NE(run, nullptr);
  // Run's key is also shown in its tooltip, which must end with "(F5)".
  EXPECT_TRUE(run->toolTip().endsWith("(F5)")) << run->toolTip().toStdString();
}

// Each button names its own Alt key: one letter per button among the main panel and the page
// on show (the hidden pages' buttons take no keys).
TEST_F(Keyboard, EveryButtonHasAMnemonicOfItsOwnOnEachPage) {
  for (int page : {1, 2, 3}) {
    SCOPED_TRACE(page);
    press(static_cast<Qt::Key>(Qt::Key_0 + page), Qt::ControlModifier);
    // A fresh map per page, so each page is checked only with the buttons visible on it.
    std::map<QKeySequence, std::string> taken;
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
      if (!b->isVisibleTo(window)) continue;
      const QKeySequence key = QKeySequence::mnemonic(b->text());
      const std::string name = b->objectName().toStdString();
      EXPECT_FALSE(key.isEmpty()) << name << " has no mnemonic";
      if (key.isEmpty()) continue;
      // emplace keeps the first name on a clash, so at->second names the button that already holds
      // the key.
      const auto [at, fresh] = taken.emplace(key, name);
      EXPECT_TRUE(fresh) << name << " and " << at->second << " share "
                         << key.toString().toStdString();
    }
  }
}

TEST_F(Keyboard, AnAltKeyPressesItsButton) {
  press(Qt::Key_G, Qt::AltModifier);
  // The frames may arrive only once events are processed, so PumpUntil waits for both reads, with
  // a limit of 5.0.
  EXPECT_TRUE(PumpUntil([&] { return CountOrders(sensor->receivedFrames(), 2) == 2; }, 5.0))
      << "Alt+G reads both pages";
  press(Qt::Key_2, Qt::AltModifier);
  EXPECT_TRUE(PumpUntil([] { return PanelVisible(pPara2); }, 5.0)) << "Alt+2 shows Para2";
  // Showing Para2 must also hide Para1.
  EXPECT_FALSE(PanelVisible(pPara1));
}

}  // namespace
