// Parameter transfer between the panels and RAM, EEPROM or the parameter file.
#pragma once
#include <cstdint>

#include "state/callback.h"

// Reads one page from `target`; after page 1 the panels are refreshed.
void PushGET(uint16_t target, uint16_t page);
ORVEX_CALLBACK(CC_BTNGet);
// Send writes both pages and reads them back to verify them; pages never read from a sensor
// or a file are sent only after the user confirms. Start-up forgets where pages came from.
void ForgetPageSources();
ORVEX_CALLBACK(CC_BTNSend);
// Chooses RAM as the target, on the radio buttons as well (the live loops poll RAM).
void ForceRamTarget();
ORVEX_CALLBACK(CC_RBTRam);
ORVEX_CALLBACK(CC_RBTEeprom);
ORVEX_CALLBACK(CC_RBTFile);
