/*
 * Compares the two pages the panels would send against the sensor's RAM or EEPROM or a parameter
 * file. ComparePanelPages gets both value arrays, reading the file before the panels, or the
 * panels before the sensor, and hands them to compared, which turns paramwords::Compare's
 * differing ranges into a heading and a list. report puts the heading in the status line and both
 * texts into the compare window. Every path ends in report, so failures and cancellations reach
 * the status line too.
 */
#include "params/page_compare.h"

#include <cstring>
#include <filesystem>

#include "core/page_map.h"
#include "core/param_words.h"
#include "core/scaling.h"
#include "link/exchange.h"
#include "params/compare_view.h"
#include "params/panel_binding.h"
#include "params/para_file.h"
#include "params/para_file_io.h"
#include "params/transfer.h"
#include "platform/ui.h"
#include "state/globals.h"

namespace {

constexpr double kPageGap = 0.1;  // seconds between two page frames, as Get keeps them

using Values = uint16_t[paramwords::kValues];

// Both pages as the panels show them, in the order of the parameter file. The panel read
// goes through the parameter block, which is put back afterwards: a compare changes nothing.
void panelPages(Values values) {
  // Saved because GetPanelValues overwrites bound parameter words, refills thdArray and sets
  // thdPercent; all three are restored below.
  uint16_t block[pages::kBlockWords];
  uint16_t line[kCurvePoints];
  std::memcpy(block, parameter, sizeof block);
  std::memcpy(line, thdArray, sizeof line);
  const uint16_t percent = thdPercent;
  GetPanelValues();
  // Page 0 fills values[0..PNUM-1], page 1 the next PNUM words, matching the layout readSensor and
  // the file read use.
  for (int page = 0; page < 2; ++page) pages::PageToPayload(parameter, page, values + page * PNUM);
  std::memcpy(parameter, block, sizeof block);
  std::memcpy(thdArray, line, sizeof line);
  thdPercent = percent;
}

struct Outcome {
  CompareOutcome kind;
  std::string heading;  // also the status line
  std::string list;
};

// The status line holds the heading's first 72 characters.
CompareOutcome report(const Outcome& o) {
  ShowStatusText(o.heading.c_str());
  // A cancelled compare still writes its texts into the window but does not bring the window up.
  ShowCompareOutcome(o.heading, o.list, o.kind != CompareOutcome::Cancelled);
  return o.kind;
}

Outcome compared(const Values panels, const Values other, const std::string& otherName) {
  const auto differences = paramwords::Compare(panels, other);
  if (differences.empty())
    return {CompareOutcome::Equal, "Pages equal to " + otherName,
            "No word differs: the panels show what " + otherName + " holds."};
  int words = 0;
  std::string list = "word, meaning: panels -> " + otherName + "\n";
  const int multi = scaling::SlopeMulti(ccdtype);
  for (const auto& d : differences) {
    // Each difference is a range of words, so the count adds each range's length: a range from
    // word 5 to word 7 counts 3.
    words += d.lastWord - d.firstWord + 1;
    list += paramwords::Describe(d, multi) + "\n";
  }
  // One word gives "1 word differs", any other count "N words differ".
  const std::string count = std::to_string(words) + (words == 1 ? " word differs" : " words differ");
  return {CompareOutcome::Different, count + " from " + otherName, list};
}

Outcome failed(const std::string& why, const std::string& detail) {
  return {CompareOutcome::Failed, "Compare failed - " + why, detail + "\nNothing was compared."};
}

// Both pages from the sensor; the outcome of the failure otherwise.
bool readSensor(int where, const char* name, Values values, Outcome& failure) {
  for (uint16_t page = 0; page < 2; ++page) {
    // Only the second page waits, so the two reads are spaced kPageGap apart.
    if (page) Pause(kPageGap);
    const LinkResult result = ReadPage(where, page, values + page * PNUM);
    if (result == LinkResult::Ok) continue;
    const char* text = FailureText(result, "Timeout-RS-232...");
    // A null text from FailureText is taken as the tool closing, which cancels the compare instead
    // of failing it.
    if (!text) {
      failure = {CompareOutcome::Cancelled, "Compare cancelled - the tool is closing", ""};
      return false;
    }
    // For example "RAM page 1", put before the failure text in both heading and detail.
    const std::string what = std::string(name) + " page " + std::to_string(page);
    failure = failed(what + ": " + text, what + " was not read: " + text);
    return false;
  }
  return true;
}

}  // namespace

CompareOutcome ComparePanelPages(CompareSource source, const std::string& path) {
  Values panels;
  Values other;
  if (source == CompareSource::File) {
    // Only the file name goes into the heading; the full path appears in the failure detail.
    const std::string name = std::filesystem::path(path).filename().string();
    const parafile::ReadResult r = parafile::ReadParaFile(path, other);
    if (r.error != parafile::ReadError::None) {
      const std::string why = parafile::ReadErrorText(r);
      return report(failed(why, path + ": " + why));
    }
    // The panels are read only once the file has parsed, so a missing or malformed file returns
    // before the parameter block is touched.
    panelPages(panels);
    return report(compared(panels, other, name));
  }
  // busy lives until the function returns, covering both page reads.
  LinkSequence busy;
  const bool eeprom = source == CompareSource::Eeprom;
  const char* name = eeprom ? "EEPROM" : "RAM";
  // The panels as they are when the compare starts, before anything can change them.
  panelPages(panels);
  Outcome failure;
  if (!readSensor(eeprom ? EEPROM : RAM, name, other, failure)) return report(failure);
  return report(compared(panels, other, name));
}

ORVEX_CALLBACK(CC_BTNCompare) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  // RAM and EEPROM compare at once; only the file target asks for a path first.
  if (target != DATFILE) {
    ComparePanelPages(target == EEPROM ? CompareSource::Eeprom : CompareSource::Ram);
    return 0;
  }
  char path[kPathLen + 1] = "";
  const std::string folder = DialogFolder(kLoadFolderKey);
  const int chosen = FileSelectPopup(folder.c_str(), "ORVEXpara.dat", "*.dat;*.cfg",
                                     "Compare with parameter file", VAL_LOAD_BUTTON, 0, 1, 1, 0,
                                     path, sizeof path);
  // A zero or negative result from FileSelectPopup is taken as no file chosen.
  if (chosen <= 0) {
    report({CompareOutcome::Cancelled, "Compare cancelled - no file chosen", ""});
    return 0;
  }
  // The folder is remembered only after a file was chosen.
  RememberDialogFolder(kLoadFolderKey, path);
  ComparePanelPages(CompareSource::File, path);
  return 0;
}
