// A Send to EEPROM cut off after its first page: the sensor keeps the new first page beside
// the old second one after power-off, and the status line must say so, not only "not
// verified". Cut two ways against the virtual sensor: the sensor stops answering, and the
// line goes away.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "state/controls.h"
#include "state/globals.h"
#include "tests/support/known_pages.h"
#include "tests/support/tool_fixture.h"

namespace {

class SendCut : public KnownPagesFixture {
 protected:
  // Sends to EEPROM with laser power 777; `cut` runs once the sensor holds the first page.
  void sendCutAfterFirstPage(const std::function<void()>& cut) {
    choose(PANEL_RBTEeprom);
    SetCtrlVal(pPara2, PARA2_NUMLaserPower, 777);
    bool done = false;
    StatusTexts seen([&](const std::string& text) {
      if (done || text != "Transmit ...") return;
      done = true;
      // The first frame is written; the sensor takes it on its own thread.
      PumpUntil([&] {
        uint16_t page[15];
        sensor->eepromPage(0, page);
        return page[0] == 777;
      }, 5.0);
      cut();
    });
    PushConfirmAnswer(1);
    Click(pHandle, PANEL_BTNSend);
    ASSERT_TRUE(done);
    uint16_t page[15];
    sensor->eepromPage(0, page);
    EXPECT_EQ(page[0], 777) << "the new first page is in";
    sensor->eepromPage(1, page);
    EXPECT_EQ(Words(page), Words(kEe1)) << "the old second page is still there";
  }
};

TEST_F(SendCut, SensorSilentAfterTheFirstPage) {
  sendCutAfterFirstPage([&] { sensor->setFault(sim::Fault::Silent); });
  EXPECT_EQ(StatusLine(), "EEPROM: not verified - may hold a new first and an old second page!");
}

TEST_F(SendCut, LineGoneAfterTheFirstPage) {
  sendCutAfterFirstPage([&] { sensor->stop(); });
  EXPECT_EQ(StatusLine(), "EEPROM now holds a new first page and an old second page!");
}

}  // namespace
