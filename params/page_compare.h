// Compare: the pages the panels show (what a Send would write) against the sensor's RAM or
// EEPROM or a parameter file, word by word, each differing word named with both values.
// The outcome goes to the status line and the compare window; a page that cannot be read is
// a failure, never an equal result. Nothing is written to the sensor or the panels.
#pragma once
#include <string>

#include "state/callback.h"

enum class CompareSource { Ram, Eeprom, File };
enum class CompareOutcome {
  Equal,
  Different,
  Failed,     // a page not read, or the file missing or malformed
  Cancelled,  // no file chosen, or the tool is closing
};

// Compares with `source`; for File the file at `path`. Reports in the status line and the
// window.
CompareOutcome ComparePanelPages(CompareSource source, const std::string& path = {});
// Compares with the target the radio buttons choose; for the file target the user picks the
// file first.
ORVEX_CALLBACK(CC_BTNCompare);
