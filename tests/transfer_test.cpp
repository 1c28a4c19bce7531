// Parameter transfer against the virtual sensor: start-up reads both RAM pages, Get and Send
// for RAM and EEPROM checked on the wire (order codes, sub-arguments, payload), the timeout
// path, and the target radio buttons.
#include <gtest/gtest.h>

#include <QPixmap>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "state/controls.h"
#include "state/globals.h"
#include "app/startup.h"
#include "link/exchange.h"
#include "params/transfer.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/known_pages.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_fixture.h"

namespace {

class Transfer : public KnownPagesFixture {
 protected:
  void expectRequest(const sim::ReceivedFrame& f, uint16_t order, uint16_t sub,
                     const std::vector<uint16_t>& payload) {
    EXPECT_EQ(f.sync, 0x0055);
    EXPECT_EQ(f.order, order);
    EXPECT_EQ(f.sub, sub);
    EXPECT_EQ(Words(f.payload), payload);
  }
};

TEST_F(Transfer, StartUpShowsTheSensorsRamPagesAndEndsWithTheFirmwareText) {
  EXPECT_EQ(Page(0), Words(kRam0));
  EXPECT_EQ(Page(1), Words(kRam1));
  EXPECT_EQ(CtrlValue<unsigned short>(pPara2, PARA2_NUMLaserPower), 600);
  EXPECT_EQ(CtrlValue<unsigned short>(pPara2, PARA2_SLIDEVideoThreshold), 40);
  EXPECT_EQ(CtrlValue<unsigned short>(pPara1, PARA1_RINGMode), 2);
  EXPECT_EQ(CtrlValue<unsigned short>(pPara1, PARA1_NEDITTolerance), 33);
  EXPECT_EQ(CtrlValue<unsigned short>(pPara1, PARA1_NUMSetting11), 321);
  EXPECT_EQ(CtrlValue<unsigned short>(pPara1, PARA1_RINGAnalogMode), 3);
  EXPECT_EQ(CtrlValue<unsigned short>(pHandle, PANEL_NEDITEdgeLeft), 11);
  EXPECT_EQ(CtrlValue<unsigned short>(pHandle, PANEL_NEDITEdgeRight), 900);
  EXPECT_FLOAT_EQ(CtrlValue<float>(pCalib, CALIB_NUMSlope), 1.5f);
  EXPECT_FLOAT_EQ(CtrlValue<float>(pCalib, CALIB_NUMOffset), -50.0f);
  EXPECT_EQ(StatusLine(), sensor->identity().firmwareText);

  const std::vector<sim::ReceivedFrame> frames = pageFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].order, 2);
  EXPECT_EQ(frames[0].sub, 0);
  EXPECT_EQ(frames[1].order, 2);
  EXPECT_EQ(frames[1].sub, 1);
}

TEST_F(Transfer, GetFromRamReadsBothPagesAndRefreshesThePanels) {
  sensor->setRamPage(0, kEe0);
  sensor->setRamPage(1, kEe1);
  sensor->clearReceived();
  SetCtrlVal(pPara2, PARA2_NUMLaserPower, 999);  // an edit that was never sent
  Click(pHandle, PANEL_BTNGet);

  const std::vector<sim::ReceivedFrame> frames = pageFrames();
  ASSERT_EQ(frames.size(), 2u);
  expectRequest(frames[0], 2, 0, Words(kRam0));  // the page's current words as filler
  expectRequest(frames[1], 2, 1, Words(kRam1));
  EXPECT_EQ(Page(0), Words(kEe0));
  EXPECT_EQ(Page(1), Words(kEe1));
  EXPECT_EQ(CtrlValue<unsigned short>(pPara2, PARA2_NUMLaserPower), 300);
  EXPECT_FLOAT_EQ(CtrlValue<float>(pCalib, CALIB_NUMSlope), 2.0f);
  EXPECT_EQ(StatusLine(), "Parameter-frame received! - Line Ok!");
}

TEST_F(Transfer, GetFromEepromUsesOrderCode4) {
  choose(PANEL_RBTEeprom);
  sensor->clearReceived();
  Click(pHandle, PANEL_BTNGet);
  const std::vector<sim::ReceivedFrame> frames = pageFrames();
  ASSERT_EQ(frames.size(), 2u);
  expectRequest(frames[0], 4, 0, Words(kRam0));
  expectRequest(frames[1], 4, 1, Words(kRam1));
  EXPECT_EQ(Page(0), Words(kEe0));
  EXPECT_EQ(Page(1), Words(kEe1));
  EXPECT_EQ(CtrlValue<unsigned short>(pHandle, PANEL_NEDITEdgeRight), 1000);
}

TEST_F(Transfer, SendToRamWritesWhatThePanelsShow) {
  SetCtrlVal(pPara2, PARA2_NUMLaserPower, 777);
  SetCtrlVal(pHandle, PANEL_NUMSetpoint, 5000);  // no range check before a send
  SetCtrlVal(pCalib, CALIB_NUMSlope, 1.25);
  SetCtrlVal(pCalib, CALIB_NUMOffset, -100.0);
  sensor->clearReceived();
  Click(pHandle, PANEL_BTNSend);

  std::vector<uint16_t> first = Words(kRam0);
  first[0] = 777;
  first[6] = 5000;
  std::vector<uint16_t> second = Words(kRam1);
  second[11] = 1280, second[12] = 0, second[13] = 29900, second[14] = 0;
  // Both pages written, then read back from RAM to be compared.
  const std::vector<sim::ReceivedFrame> frames = pageFrames();
  ASSERT_EQ(frames.size(), 4u);
  expectRequest(frames[0], 1, 0, first);
  expectRequest(frames[1], 1, 1, second);
  expectRequest(frames[2], 2, 0, first);
  expectRequest(frames[3], 2, 1, second);
  EXPECT_EQ(StatusLine(), "RAM: parameters written and verified!");
  EXPECT_EQ(parameter[0], 0x0055);

  uint16_t ram[15];
  sensor->ramPage(0, ram);
  EXPECT_EQ(Words(ram), first);
  sensor->eepromPage(0, ram);
  EXPECT_EQ(Words(ram), Words(kEe0));  // RAM only
}

// The sensor keeps what its EEPROM gets: a Send there is asked first; a No writes nothing.
TEST_F(Transfer, SendToEepromIsAskedFirstAndANoWritesNothing) {
  choose(PANEL_RBTEeprom);
  sensor->clearReceived();
  const int asked = LastConfirmPopup().count;
  PushConfirmAnswer(0);
  Click(pHandle, PANEL_BTNSend);
  EXPECT_EQ(LastConfirmPopup().count, asked + 1);
  EXPECT_EQ(LastConfirmPopup().title, "ATTENTION!");
  EXPECT_NE(LastConfirmPopup().text.find("EEPROM"), std::string::npos);
  EXPECT_TRUE(pageFrames().empty());
  EXPECT_EQ(StatusLine(), "Send cancelled - nothing written!");
}

TEST_F(Transfer, SendToEepromSurvivesAGetFromEeprom) {
  choose(PANEL_RBTEeprom);
  SetCtrlVal(pPara1, PARA1_NUMSetting11, 1000);
  sensor->clearReceived();
  PushConfirmAnswer(1);
  Click(pHandle, PANEL_BTNSend);
  EXPECT_EQ(PendingPopupAnswers(), 0);
  std::vector<uint16_t> first = Words(kRam0);
  first[8] = 1000;
  ASSERT_EQ(pageFrames().size(), 4u);
  expectRequest(pageFrames()[0], 3, 0, first);
  expectRequest(pageFrames()[1], 3, 1, Words(kRam1));
  expectRequest(pageFrames()[2], 4, 0, first);
  expectRequest(pageFrames()[3], 4, 1, Words(kRam1));
  EXPECT_EQ(StatusLine(), "EEPROM: parameters written and verified!");

  uint16_t words[15];
  sensor->ramPage(0, words);
  EXPECT_EQ(Words(words), Words(kRam0));  // EEPROM only

  SetCtrlVal(pPara1, PARA1_NUMSetting11, 5);
  Click(pHandle, PANEL_BTNGet);
  EXPECT_EQ(Page(0), first);
  EXPECT_EQ(CtrlValue<unsigned short>(pPara1, PARA1_NUMSetting11), 1000);
}

// A Send is only reported good once the sensor shows it holds what was sent.
struct SendCase {
  const char* name;
  sim::Fault fault;
  const char* status;
};
const SendCase kSendCases[] = {
    // Writes that are taken but never answered are fine: the read-back shows them.
    {"UnansweredWritesThatArrived", sim::Fault::UnackedWrites,
     "RAM: parameters written and verified!"},
    // Writes that never arrived: the first word that differs is named.
    {"LostWrites", sim::Fault::LostWrites,
     "RAM: word 3 sent 777, sensor holds 600 - not verified!"},
    // No sensor on the line: no "Line Ok!" at the end.
    {"SilentSensor", sim::Fault::Silent, "RAM: sensor did not answer - parameters not verified!"},
    {"ForeignSyncWord", sim::Fault::WrongSync, "read error - not sync byte 0xAA!"},
};

TEST_F(Transfer, SendReportsWhatTheReadBackShows) {
  for (const SendCase& c : kSendCases) {
    SCOPED_TRACE(c.name);
    sensor->setRamPage(0, kRam0);
    sensor->setFault(c.fault);
    SetCtrlVal(pPara2, PARA2_NUMLaserPower, 777);
    Click(pHandle, PANEL_BTNSend);
    EXPECT_EQ(StatusLine(), c.status);
    sensor->setFault(sim::Fault::None);
  }
}

// Both page reads time out; the block keeps its words and the panels are refreshed from it,
// so an edit that was neither sent nor saved is replaced.
TEST_F(Transfer, GetWithoutReplyTimesOutAndRefreshesFromTheUnchangedBlock) {
  sensor->setFault(sim::Fault::Silent);
  sensor->setRamPage(0, kEe0);
  sensor->clearReceived();
  SetCtrlVal(pPara2, PARA2_NUMLaserPower, 999);
  Click(pHandle, PANEL_BTNGet);
  EXPECT_EQ(StatusLine(), "Timeout-RS-232...");
  EXPECT_EQ(Page(0), Words(kRam0));
  EXPECT_EQ(Page(1), Words(kRam1));
  EXPECT_EQ(CtrlValue<unsigned short>(pPara2, PARA2_NUMLaserPower), 600);
  const std::vector<sim::ReceivedFrame> frames = pageFrames();
  ASSERT_EQ(frames.size(), 2u);  // page 1 is still asked for after page 0 timed out
  EXPECT_EQ(frames[1].sub, 1);
}

// The radio buttons: the callback reads its own control first; switching any button off
// falls back to RAM.
struct RadioCase {
  const char* name;
  int before;       // target chosen before (RAM, EEPROM or DATFILE)
  int control;      // the radio the user changes
  int value;        // its new value
  int event;
  int target;       // expected
  int ram, eeprom, file;
};
const RadioCase kRadioCases[] = {
    {"eeprom_on", RAM, PANEL_RBTEeprom, 1, EVENT_VAL_CHANGED, EEPROM, 0, 1, 0},
    {"file_on", EEPROM, PANEL_RBTFile, 1, EVENT_VAL_CHANGED, DATFILE, 0, 0, 1},
    {"ram_on", DATFILE, PANEL_RBTRam, 1, EVENT_VAL_CHANGED, RAM, 1, 0, 0},
    {"eeprom_off_falls_back", EEPROM, PANEL_RBTEeprom, 0, EVENT_VAL_CHANGED, RAM, 1, 0, 0},
    {"file_off_falls_back", DATFILE, PANEL_RBTFile, 0, EVENT_VAL_CHANGED, RAM, 1, 0, 0},
    {"ram_cannot_go_off", RAM, PANEL_RBTRam, 0, EVENT_VAL_CHANGED, RAM, 1, 0, 0},
    {"commit_is_ignored", RAM, PANEL_RBTFile, 1, EVENT_COMMIT, RAM, 1, 0, 1},
};

// RAM chosen while a Get from a file runs: the Get still takes both pages from the file, reads
// nothing from the sensor, and the new target holds once the Get has ended.
TEST_F(Transfer, ATargetChosenDuringAFileGetWaitsForTheGetToEnd) {
  TempDir dir;
  const std::string path = dir.file("eeprom.dat");
  choose(PANEL_RBTEeprom);
  Click(pHandle, PANEL_BTNGet);
  ASSERT_EQ(Page(1), Words(kEe1));
  choose(PANEL_RBTFile);
  PushFileSelectAnswer(2, path);
  Click(pHandle, PANEL_BTNSend);  // the file now holds the EEPROM's pages
  choose(PANEL_RBTRam);
  Click(pHandle, PANEL_BTNGet);
  ASSERT_EQ(Page(1), Words(kRam1));

  choose(PANEL_RBTFile);
  sensor->clearReceived();
  bool changedDuringGet = false;
  QTimer::singleShot(0, [&] {
    changedDuringGet = LinkBusy();
    Change(pHandle, PANEL_RBTRam, 1);
  });
  PushFileSelectAnswer(1, path);
  Click(pHandle, PANEL_BTNGet);
  ASSERT_TRUE(changedDuringGet) << "RAM was chosen after the Get, not during it";
  EXPECT_EQ(Page(0), Words(kEe0));
  EXPECT_EQ(Page(1), Words(kEe1)) << "the second page came from the sensor's RAM";
  EXPECT_TRUE(pageFrames().empty()) << "a page was read from the sensor";
  EXPECT_EQ(CtrlValue<float>(pCalib, CALIB_NUMSlope), 2.0f);

  ASSERT_TRUE(PumpUntil([] { return target == RAM; }, 5.0)) << "the change was lost";
  EXPECT_EQ(CtrlValue<int>(pHandle, PANEL_RBTRam), 1);
  EXPECT_EQ(CtrlValue<int>(pHandle, PANEL_RBTFile), 0);
  EXPECT_TRUE(pageFrames().empty());
}

TEST_F(Transfer, RadioButtonsKeepExactlyOneTarget) {
  const int radioOf[] = {0, PANEL_RBTRam, PANEL_RBTEeprom, PANEL_RBTFile};
  for (const RadioCase& c : kRadioCases) {
    SCOPED_TRACE(c.name);
    choose(radioOf[c.before]);
    ASSERT_EQ(target, c.before);
    SetCtrlVal(pHandle, c.control, c.value);
    SimulateCtrlEvent(pHandle, c.control, c.event);
    EXPECT_EQ(target, c.target);
    EXPECT_EQ(CtrlValue<unsigned short>(pHandle, PANEL_RBTRam), c.ram);
    EXPECT_EQ(CtrlValue<unsigned short>(pHandle, PANEL_RBTEeprom), c.eeprom);
    EXPECT_EQ(CtrlValue<unsigned short>(pHandle, PANEL_RBTFile), c.file);
  }
}

// The same against a sensor paced like a real line, so that a Get is still on the line while
// the user clicks.
class PacedTransfer : public Transfer {
 protected:
  sim::Options sensorOptions() const override {
    sim::Options o;
    o.paced = true;
    return o;
  }
  // A user's click on a target radio button (the buttons are not exclusive by themselves).
  static void clickRadio(int radio) {
    const char* names[] = {"", "RBTRam", "RBTEeprom", "RBTFile"};
    const int index = radio == PANEL_RBTRam ? 1 : radio == PANEL_RBTEeprom ? 2 : 3;
    auto* button = PanelWidget(pHandle)->findChild<QRadioButton*>(names[index]);
    ASSERT_NE(button, nullptr) << names[index];
    button->click();
  }
  static int radiosOn() {
    return CtrlValue<int>(pHandle, PANEL_RBTRam) + CtrlValue<int>(pHandle, PANEL_RBTEeprom) +
           CtrlValue<int>(pHandle, PANEL_RBTFile);
  }
};

// Guards the mended fault: two targets clicked during a Get left two buttons on (RAM and the
// first one clicked), and the next Send wrote the sensor's RAM whichever was clicked last.
// Now one button is on at every moment, the last click wins, and Send goes where it shows.
TEST_F(PacedTransfer, TwoTargetsClickedDuringAGetLeaveTheLastOneAndSendGoesThere) {
  struct Row {
    const char* name;
    int first, second;  // the radio buttons clicked, while page 0 and page 1 are asked for
    int target;         // where Send must go
  } rows[] = {
      {"file_then_eeprom", PANEL_RBTFile, PANEL_RBTEeprom, EEPROM},
      {"eeprom_then_file", PANEL_RBTEeprom, PANEL_RBTFile, DATFILE},
  };
  TempDir dir;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    choose(PANEL_RBTRam);
    ASSERT_EQ(target, RAM);
    sensor->clearReceived();
    int clicks = 0;
    bool clickedWhileBusy = true;
    int mostOn = 0;
    LoopDriver user([&] {
      mostOn = std::max(mostOn, radiosOn());
      const size_t asked = pageFrames().size();
      if (clicks == 0 && asked >= 1) {
        clickedWhileBusy = clickedWhileBusy && LinkBusy();
        clickRadio(r.first);
        ++clicks;
      } else if (clicks == 1 && asked >= 2) {
        clickedWhileBusy = clickedWhileBusy && LinkBusy();
        clickRadio(r.second);
        ++clicks;
      }
      mostOn = std::max(mostOn, radiosOn());
      return clicks == 2;
    });
    Click(pHandle, PANEL_BTNGet);
    ASSERT_EQ(clicks, 2);
    ASSERT_TRUE(clickedWhileBusy) << "a click came after the Get";
    EXPECT_EQ(Page(1), Words(kRam1)) << "the Get did not read RAM to its end";
    EXPECT_EQ(mostOn, 1) << "two target buttons were on during the Get";
    ASSERT_TRUE(PumpUntil([] { return !LinkBusy(); }, 5.0));
    EXPECT_EQ(radiosOn(), 1);
    EXPECT_EQ(CtrlValue<int>(pHandle, r.second), 1);
    EXPECT_EQ(target, r.target);

    sensor->clearReceived();
    const std::string path = dir.file(std::string(r.name) + ".dat");
    if (r.target == DATFILE)
      PushFileSelectAnswer(2, path);
    else
      PushConfirmAnswer(1);
    Click(pHandle, PANEL_BTNSend);
    EXPECT_EQ(PendingPopupAnswers(), 0);
    const std::vector<sim::ReceivedFrame> frames = pageFrames();
    if (r.target == DATFILE) {
      EXPECT_TRUE(frames.empty()) << "a Send to the file wrote the sensor";
      const std::string text = ReadAll(path);
      ASSERT_FALSE(text.empty()) << "no file written";
      EXPECT_EQ(std::stoi(text), kRam0[0]) << text;
    } else {
      ASSERT_EQ(frames.size(), 4u);
      EXPECT_EQ(frames[0].order, 3);  // written to the EEPROM, not to RAM
      EXPECT_EQ(frames[1].order, 3);
      EXPECT_EQ(StatusLine(), "EEPROM: parameters written and verified!");
    }
  }
}

// Not a check: saves docs/para1.png, docs/para2.png and docs/calib.png, the three pages
// after a Get from the virtual sensor's RAM. Run under a real X server (one command line):
//   xvfb-run -a -s "-screen 0 1100x760x24" env QT_QPA_PLATFORM=xcb
//     <build>/tests/transfer_test --gtest_also_run_disabled_tests
//     --gtest_filter='*DISABLED_SaveScreenshots*'
TEST_F(Transfer, DISABLED_SaveScreenshotsOfThePagesAfterAGet) {
  Click(pHandle, PANEL_BTNGet);
  ASSERT_EQ(StatusLine(), "Parameter-frame received! - Line Ok!");
  struct Shot { int toggle; const char* file; };
  const Shot shots[] = {{PANEL_TOGGBTN_Para1, "para1.png"},
                        {PANEL_TOGGBTN_Para2, "para2.png"},
                        {PANEL_TOGGBTN_Calib, "calib.png"}};
  QWidget* window = PanelWidget(pHandle)->window();
  for (const Shot& s : shots) {
    SetCtrlVal(pHandle, s.toggle, 1);
    Click(pHandle, s.toggle);
    PumpFor(0.3);
    const std::string path = std::string(ORVEX_SOURCE_DIR) + "/docs/" + s.file;
    EXPECT_TRUE(window->grab().save(QString::fromStdString(path))) << path;
  }
}

}  // namespace
