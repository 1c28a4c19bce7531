// Parameter transfer between the panels and RAM, EEPROM or the parameter file.
#pragma once
#include <string>
#include <cstdint>

#include "state/callback.h"
#include "state/globals.h"
#include "link/exchange.h"

// Reads page `page` (0 or 1) from the sensor's RAM or EEPROM (`where`) into `words`, as the
// sensor holds them; the parameter block and the panels are left alone. `words` is written
// only on Ok. The caller reports the outcome (FailureText).
LinkResult ReadPage(int where, uint16_t page, uint16_t words[PNUM]);
// Writes both pages to the sensor's RAM or EEPROM (`where`), 0.1 s apart, then reads them
// back and compares them word by word. szStatus and the status line say the outcome.
enum class SendResult {
  Verified,     // the sensor holds what was sent
  NotAnswered,  // a read-back brought no reply (or one with a foreign sync word)
  Differs,      // the sensor holds another value in some word
  Aborted,      // the tool is closing
};
SendResult WritePagesVerified(int where, const uint16_t pages[2][PNUM]);
// Reads one page from `target`; after page 1 the panels are refreshed. The outcome of the read
// (Ok for the file); on Ok from the sensor, `words` (when given) gets the page as it came.
LinkResult PushGET(uint16_t target, uint16_t page, uint16_t* words = nullptr);
ORVEX_CALLBACK(CC_BTNGet);
// Send writes both pages and reads them back to verify them; pages never read from a sensor
// or a file are sent only after the user confirms. Start-up forgets where pages came from.
void ForgetPageSources();
// Where the pages shown came from once both came from the sensor or a file ("RAM", "EEPROM",
// "file ORVEXpara.dat"); empty while they hold the tool's start values.
std::string PagesSource();
ORVEX_CALLBACK(CC_BTNSend);
// Chooses RAM as the target, on the radio buttons as well (the live loops poll RAM).
void ForceRamTarget();
// A target chosen on the radio buttons while a sequence of exchanges ran is shown at once and
// becomes `target` here, once the sequence has ended (the link's idle hook); the last wins.
void TakeChosenTarget();
ORVEX_CALLBACK(CC_RBTRam);
ORVEX_CALLBACK(CC_RBTEeprom);
ORVEX_CALLBACK(CC_RBTFile);
