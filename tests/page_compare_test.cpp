// Compare in the window against the virtual sensor through its pseudo-terminal: the pages the
// panels show against RAM, EEPROM and a parameter file, each differing word named with both
// values in the compare window and counted in the status line; a read that fails is a
// failure, never "equal"; a compare writes nothing and leaves the parameter block alone.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "core/para_file_format.h"
#include "params/compare_view.h"
#include "state/controls.h"
#include "state/globals.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/temp_dir.h"
#include "tests/support/known_pages.h"
#include "tests/support/tool_fixture.h"

namespace {


std::string CtrlText(int panel, int control) {
  std::vector<char> text(1 << 16);
  GetCtrlVal(panel, control, text.data(), static_cast<int>(text.size()));
  return text.data();
}

class PageCompare : public KnownPagesFixture {
 protected:
  std::string heading() const { return CtrlText(ComparePanel(), CompareHeadingCtrl()); }
  std::string list() const { return CtrlText(ComparePanel(), CompareListCtrl()); }
  // Presses Compare and checks what every outcome shares: the window is up with the
  // status line as its heading (the line holds its first 72 characters), and the
  // parameter block is what it was.
  void compare() {
    const std::vector<uint16_t> first = Page(0), second = Page(1);
    Click(pHandle, PANEL_BTNCompare);
    EXPECT_TRUE(PanelVisible(ComparePanel()));
    EXPECT_EQ(StatusLine(), heading().substr(0, kTextLen));
    EXPECT_EQ(Page(0), first);
    EXPECT_EQ(Page(1), second);
  }
  // Compare with the sensor read both pages of `order` and wrote nothing.
  void expectBothPagesRead(uint16_t order) {
    const std::vector<sim::ReceivedFrame> frames = pageFrames();
    ASSERT_EQ(frames.size(), 2u);
    for (uint16_t page = 0; page < 2; ++page) {
      EXPECT_EQ(frames[page].order, order);
      EXPECT_EQ(frames[page].sub, page);
    }
  }
};

struct SensorCase {
  const char* name;
  int radio;                                  // the target chosen
  std::function<void()> edit;                 // what the user changes on the panels first
  const char* status;
  std::vector<std::string> lines;             // lines the window must list
};

TEST_F(PageCompare, PanelsAgainstTheSensorNameEachDifferingWordWithBothValues) {
  const SensorCase cases[] = {
      {"EqualToRamAfterStartUp", PANEL_RBTRam, [] {}, "Pages equal to RAM", {"No word differs"}},
      {"ToleranceEditedOnPara1", PANEL_RBTRam,
       [] { SetCtrlVal(pPara1, PARA1_NEDITTolerance, 45); },
       "1 word differs from RAM",
       {"word, meaning: panels -> RAM", "word 10 tolerance: 45 -> 33"}},
      {"SlopeAndLaserPowerEdited", PANEL_RBTRam,
       [] {
         SetCtrlVal(pCalib, CALIB_NUMSlope, 1.25);
         SetCtrlVal(pPara2, PARA2_NUMLaserPower, 650);
       },
       "3 words differ from RAM",
       {"word 3 laser power: 650 -> 600", "words 30-31 slope: 1280 (1.2500) -> 1536 (1.5000)"}},
      {"RamPagesAgainstEeprom", PANEL_RBTEeprom, [] {}, "29 words differ from EEPROM",
       {"word 3 laser power: 600 -> 300", "word 9 set point: 400 -> 512",
        "words 32-33 offset: 29950 (-50) -> 30100 (100)"}},
  };
  for (const SensorCase& c : cases) {
    SCOPED_TRACE(c.name);
    choose(PANEL_RBTRam);
    Click(pHandle, PANEL_BTNGet);  // the panels show the sensor's RAM again
    choose(c.radio);
    c.edit();
    sensor->clearReceived();
    compare();
    EXPECT_EQ(StatusLine(), c.status);
    const std::string shown = list();
    for (const std::string& line : c.lines) EXPECT_NE(shown.find(line), std::string::npos) << shown;
    expectBothPagesRead(c.radio == PANEL_RBTEeprom ? 4 : 2);
  }
}

TEST_F(PageCompare, EqualToEepromOnceTheEepromPagesWereFetched) {
  choose(PANEL_RBTEeprom);
  Click(pHandle, PANEL_BTNGet);
  compare();
  EXPECT_EQ(StatusLine(), "Pages equal to EEPROM");
}

TEST_F(PageCompare, CtrlDComparesAsTheButtonDoes) {
  QWidget* window = PanelWidget(pHandle);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  SetCtrlVal(pPara1, PARA1_NEDITTolerance, 45);
  QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(StatusLine(), "1 word differs from RAM");
  EXPECT_TRUE(PanelVisible(ComparePanel()));
}

// A read that brings no good reply ends the compare as a failure: nothing listed as equal.
TEST_F(PageCompare, AFailedReadIsReportedAsAFailure) {
  const struct {
    const char* name;
    sim::Fault fault;
    const char* status;
  } cases[] = {
      {"SilentSensor", sim::Fault::Silent, "Compare failed - RAM page 0: Timeout-RS-232..."},
      {"ForeignSyncWord", sim::Fault::WrongSync,
       "Compare failed - RAM page 0: read error - not sync byte 0xAA!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowCompareOutcome("Pages equal to RAM", "No word differs", false);  // an old outcome
    sensor->setFault(c.fault);
    compare();
    sensor->setFault(sim::Fault::None);
    EXPECT_EQ(StatusLine(), c.status);
    EXPECT_EQ(list().find("No word differs"), std::string::npos) << list();
    EXPECT_NE(list().find("Nothing was compared."), std::string::npos);
  }
}

TEST_F(PageCompare, PanelsAgainstAParameterFile) {
  TempDir dir;
  uint16_t same[parafile::kValues];
  std::copy(kRam0, kRam0 + 15, same);
  std::copy(kRam1, kRam1 + 15, same + 15);
  uint16_t other[parafile::kValues];
  std::copy(same, same + parafile::kValues, other);
  other[0] = 650;   // laser power
  other[7] = 100;   // tolerance
  WriteAll(dir.file("same.dat"), parafile::FormatParaText(same));
  WriteAll(dir.file("other.dat"), parafile::FormatParaText(other));
  WriteAll(dir.file("short.dat"), Lines(29));

  const struct {
    const char* name;
    std::string file;
    std::string status;
    std::vector<std::string> lines;
  } cases[] = {
      {"EqualFile", "same.dat", "Pages equal to same.dat", {"No word differs"}},
      {"FileThatDiffers", "other.dat", "2 words differ from other.dat",
       {"word, meaning: panels -> other.dat", "word 3 laser power: 600 -> 650",
        "word 10 tolerance: 33 -> 100"}},
      {"MalformedFile", "short.dat",
       "Compare failed - Parameter file not read - fewer than 30 numbers!",
       {"short.dat: Parameter file not read", "Nothing was compared."}},
      {"MissingFile", "gone.dat", "Compare failed - Parameter file not read - cannot open file!",
       {"gone.dat: Parameter file not read", "Nothing was compared."}},
  };
  choose(PANEL_RBTFile);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sensor->clearReceived();
    PushFileSelectAnswer(1, dir.file(c.file));
    compare();
    EXPECT_EQ(StatusLine(), c.status);
    const std::string shown = list();
    for (const std::string& line : c.lines) EXPECT_NE(shown.find(line), std::string::npos) << shown;
    EXPECT_TRUE(pageFrames().empty()) << "a file compare does not talk to the sensor";
  }

  PushFileSelectAnswer(0, "");
  Click(pHandle, PANEL_BTNCompare);
  EXPECT_EQ(StatusLine(), "Compare cancelled - no file chosen");
}

}  // namespace
