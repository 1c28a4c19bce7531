#include "params/transfer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "state/controls.h"
#include "state/globals.h"
#include "link/exchange.h"
#include "core/frame_codec.h"
#include "core/page_map.h"
#include "core/param_words.h"
#include "params/page_copy.h"
#include "params/panel_binding.h"
#include "params/para_file.h"
#include "platform/timing.h"
#include "platform/ui.h"

namespace {

// Pages whose words came from the sensor or a parameter file (bit 0 first page, bit 1 second):
// until both have, the panels hold the tool's start values, which no sensor should get
// unasked.
int g_pagesKnown = 0;
constexpr int kBothPages = 3;
std::string g_pagesFrom;  // where the pages last read came from
constexpr double kPageGap = 0.1;  // seconds between two page frames


// Asks before pages that came from no sensor and no file go out, then sends what the panels
// show to the sensor's RAM or EEPROM and verifies it.
void sendPages(int where) {
  LinkSequence busy;
  const bool eeprom = where == EEPROM;
  if (g_pagesKnown == kBothPages && eeprom) {
    // The sensor keeps what goes into its EEPROM after power-off: ask first.
    if (ConfirmPopup("ATTENTION!",
                     "Write the parameters into the sensor's EEPROM ?\n"
                     "The sensor keeps them after power-off.") != 1) {
      ShowStatusText("Send cancelled - nothing written!");
      return;
    }
  } else if (g_pagesKnown != kBothPages) {
    char question[160];
    std::snprintf(question, sizeof question,
                  "The parameters were never read from a sensor or a file.\n"
                  "Write the values shown into the sensor's %s anyway ?", eeprom ? "EEPROM" : "RAM");
    if (ConfirmPopup("ATTENTION!", question) != 1) {
      ShowStatusText("Send cancelled - nothing written!");
      return;
    }
  }
  GetPanelValues();
  uint16_t pages[2][PNUM];
  for (int page = 0; page < 2; ++page) {
    CopyVarsToPP(page);
    std::memcpy(pages[page], pp, sizeof pages[page]);
  }
  // The checks the command line's send applies too: both put the same words on the line.
  if (!paramwords::BringIntoRange(&pages[0][0], ccdsubpixel, ccdvirtpixel).empty()) {
    // The panels show what goes out.
    for (uint16_t page = 0; page < 2; ++page) {
      std::memcpy(pp, pages[page], sizeof pages[page]);
      CopyPPtoVars(page);
    }
    SetPanelValues();
  }
  // The sensor works with its RAM: once it holds what was sent, so does the tolerance reading.
  if (WritePagesVerified(where, pages) == SendResult::Verified && !eeprom)
    ShowHeldTolerance(parameter[10]);
}

void sendFile() {
  // Both patterns, so that the file can be loaded back whichever name it was saved under.
  // The dialog opens where the last file was saved (the user's documents at first), so
  // accepting the proposed name never writes into the program's folder.
  const std::string folder = DialogFolder(kSaveFolderKey);
  const int chosen = FileSelectPopup(folder.c_str(), "ORVEXpara.dat", "*.dat;*.cfg",
                                     "ORVEX-Series Parameter File", VAL_SAVE_BUTTON, 0, 1, 1, 1,
                                     file_name, sizeof file_name);
  if (chosen > 0) RememberDialogFolder(kSaveFolderKey, file_name);
  if (chosen == 1) {
    // The old file is replaced only once the new one is complete (SendParaToFile).
    if (ConfirmPopup("ATTENTION!", "Output-File already exists! - Overwrite ?") == 1)
      SendParaToFile();
    else
      ShowStatusText("Save cancelled - file not written!");
  } else if (chosen == 2) {
    SendParaToFile();
  } else {
    ShowStatusText("Save cancelled - file not written!");
  }
}

}  // namespace

void ForgetPageSources() {
  g_pagesKnown = 0;
  g_pagesFrom.clear();
}

std::string PagesSource() { return g_pagesKnown == kBothPages ? g_pagesFrom : std::string(); }

LinkResult ReadPage(int where, uint16_t page, uint16_t words[PNUM]) {
  LinkSequence busy;
  parameter[1] = where == EEPROM ? 4 : 2;
  WaitLineFree();
  CopyVarsToPP(page);
  // Only the reply for this page is taken: a late reply for the other one is passed over.
  Request request{static_cast<frame::Order>(parameter[1]), page};
  request.matchPage = true;
  request.waitingText = "Waiting for parameter-frame ...";
  request.textOnlyWhenWritten = true;
  const LinkResult result = Exchange(request);
  if (result == LinkResult::Ok) std::memcpy(words, pp, PNUM * sizeof words[0]);
  return result;
}

SendResult WritePagesVerified(int where, const uint16_t pages[2][PNUM]) {
  LinkSequence busy;
  const bool eeprom = where == EEPROM;
  const char* whereText = eeprom ? "EEPROM" : "RAM";
  parameter[0] = 0x0055;
  const frame::Order write = eeprom ? frame::Order::WriteEepromPage : frame::Order::WriteRamPage;
  char text[kTextLen + 1];
  // A send cut off between the pages leaves the memory with the new first page beside the
  // old second one: the user must know, the sensor runs with that mix (and keeps it after
  // power-off when it is the EEPROM).
  auto mixed = [&]() {
    std::snprintf(text, sizeof text, "%s now holds a new first page and an old second page!",
                  whereText);
    ShowStatusText(text);
  };
  for (uint16_t page = 0; page < 2; ++page) {
    WaitLineFree();
    if (LinkAborted()) {
      if (page == 1) mixed();
      return SendResult::Aborted;
    }
    std::memcpy(pp, pages[page], PNUM * sizeof pp[0]);
    // The sensor's answer to a write is taken within the pause and used by nobody.
    Request request{write, page};
    request.matchPage = true;
    request.timeout = kPageGap;
    request.waitingText = page == 0 ? "Transmit ..." : "Line Ok!";
    request.textOnlyWhenWritten = true;
    PendingReply pending;
    const bool whole = BeginRequest(request, pending);
    while (!pending.done) PumpEvents();
    // A first page not written whole still lets the second go out, and the read-back tells
    // what the sensor holds; a second page not written leaves the mix.
    if (!whole && page == 1) {
      mixed();
      return LinkAborted() ? SendResult::Aborted : SendResult::NotAnswered;
    }
    Pause(pending.sentAt + kPageGap - Timer());
    if (LinkAborted()) {
      if (page == 0) mixed();
      return SendResult::Aborted;
    }
  }

  // Only a read-back tells that the sensor holds what was sent.
  const frame::Order read = eeprom ? frame::Order::ReadEepromPage : frame::Order::ReadRamPage;
  for (uint16_t page = 0; page < 2; ++page) {
    WaitLineFree();
    std::memcpy(pp, pages[page], PNUM * sizeof pp[0]);
    Request request{read, page};
    request.matchPage = true;
    request.waitingText = "Verifying parameter-frame ...";
    const LinkResult result = Exchange(request);
    if (result == LinkResult::Aborted) return SendResult::Aborted;
    if (result != LinkResult::Ok) {
      // Silence that began between the two writes leaves the new first page beside the old
      // second one; the EEPROM keeps that mix after power-off, so it is named.
      if (page == 1)
        std::snprintf(text, sizeof text, "%s: first page verified, second not - may be the old one!",
                      whereText);
      else if (eeprom)
        std::snprintf(text, sizeof text, "%s: not verified - may hold a new first and an old second page!",
                      whereText);
      else
        std::snprintf(text, sizeof text, "%s: sensor did not answer - parameters not verified!",
                      whereText);
      ShowStatusText(result == LinkResult::BadSync ? FailureText(result, "") : text);
      return SendResult::NotAnswered;
    }
    for (int k = 0; k < PNUM; ++k) {
      if (pp[k] == pages[page][k]) continue;
      std::snprintf(text, sizeof text, "%s: word %d sent %u, sensor holds %u - not verified!",
                    whereText, pages::WordOf(page, k), pages[page][k], pp[k]);
      ShowStatusText(text);
      return SendResult::Differs;
    }
  }
  std::snprintf(text, sizeof text, "%s: parameters written and verified!", whereText);
  ShowStatusText(text);
  return SendResult::Verified;
}

LinkResult PushGET(uint16_t targetArg, uint16_t page, uint16_t* words) {
  LinkResult result = LinkResult::Ok;
  if (targetArg != DATFILE) {
    LinkSequence busy;
    uint16_t read[PNUM];
    result = ReadPage(targetArg, page, read);
    if (result == LinkResult::Ok) {
      if (words) std::memcpy(words, read, sizeof read);
      CopyPPtoVars(page);
      g_pagesKnown |= 1 << (page ? 1 : 0);
      g_pagesFrom = targetArg == EEPROM ? "EEPROM" : "RAM";
      SetStatus("Parameter-frame received! - Line Ok!");
    } else if (const char* text = FailureText(result, "Timeout-RS-232...")) {
      SetStatus(text);
    }
  }
  ShowStatus();
  if (page == 1) SetPanelValues();
  return result;
}

ORVEX_CALLBACK(CC_BTNGet) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  LinkSequence busy;
  // Both pages come from where the Get started, whatever is chosen meanwhile.
  const uint16_t from = static_cast<uint16_t>(target);
  if (from == DATFILE && ReadParaFromFile() == 1) {
    g_pagesKnown = kBothPages;
    const std::string path = file_name;
    const size_t slash = path.find_last_of("/\\");
    g_pagesFrom = "file " + (slash == std::string::npos ? path : path.substr(slash + 1));
  }
  PushGET(from, 0);
  Pause(kPageGap);
  PushGET(from, 1);
  Pause(kPageGap);
  return 0;
}

ORVEX_CALLBACK(CC_BTNSend) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  ShowText("Transmit...");
  const int to = target;
  if (to == DATFILE)
    sendFile();
  else
    sendPages(to);
  return 0;
}

namespace {

// A target chosen while a Get, a Send or another sequence of exchanges runs: on show at once,
// taken into `target` when the sequence ends (TakeChosenTarget). 0 when none waits.
int g_chosenTarget = 0;

// Exactly one radio button shows the target.
void showTarget(int chosen) {
  SetCtrlVal(pHandle, PANEL_RBTRam, chosen == RAM ? 1 : 0);
  SetCtrlVal(pHandle, PANEL_RBTEeprom, chosen == EEPROM ? 1 : 0);
  SetCtrlVal(pHandle, PANEL_RBTFile, chosen == DATFILE ? 1 : 0);
}

// The radio buttons act as one group: the chosen one on, the others off; switching any
// button off falls back to RAM, so exactly one target is always chosen. The choice is read
// from the button as the user left it and shown at once; a sequence that runs keeps the
// target it started with, and the last choice made meanwhile holds once it has ended.
void chooseTarget(int own, int ownTarget) {
  int on = 0;
  GetCtrlVal(pHandle, own, &on);
  const int chosen = on ? ownTarget : RAM;
  showTarget(chosen);
  if (LinkBusy()) {
    g_chosenTarget = chosen;
    return;
  }
  g_chosenTarget = 0;
  target = chosen;
}

}  // namespace

void TakeChosenTarget() {
  if (g_chosenTarget == 0) return;
  target = g_chosenTarget;
  g_chosenTarget = 0;
}

void ForceRamTarget() {
  g_chosenTarget = 0;
  showTarget(RAM);
  target = RAM;
}

ORVEX_CALLBACK(CC_RBTRam) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_VAL_CHANGED) return 0;
  chooseTarget(PANEL_RBTRam, RAM);
  return 0;
}

ORVEX_CALLBACK(CC_RBTEeprom) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_VAL_CHANGED) return 0;
  chooseTarget(PANEL_RBTEeprom, EEPROM);
  return 0;
}

ORVEX_CALLBACK(CC_RBTFile) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_VAL_CHANGED) return 0;
  chooseTarget(PANEL_RBTFile, DATFILE);
  return 0;
}
