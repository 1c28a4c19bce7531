// get, send and compare: both parameter pages between the sensor and a parameter file.
#include <cstdio>
#include <cstring>

#include "state/globals.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/session.h"
#include "link/exchange.h"
#include "link/identification.h"
#include "params/para_file_io.h"
#include "core/param_words.h"
#include "core/scaling.h"
#include "params/transfer.h"

namespace cli {

namespace {

constexpr double kPageGap = 0.1;  // seconds between two page frames, as the window keeps them

int memoryTarget(Memory m) { return m == Memory::Eeprom ? EEPROM : RAM; }
const char* memoryName(Memory m) { return m == Memory::Eeprom ? "EEPROM" : "RAM"; }

// Both pages from the sensor into `values`, in the order of the parameter file.
int readBothPages(const Options& o, uint16_t values[parafile::kValues]) {
  for (uint16_t page = 0; page < 2; ++page) {
    if (page) Pause(kPageGap);
    const LinkResult result = ReadPage(memoryTarget(o.memory), page, values + page * PNUM);
    if (result != LinkResult::Ok) {
      const char* text = FailureText(result, "Timeout-RS-232...");
      Complain(o.command, std::string("page ") + std::to_string(page) + " of " +
                              memoryName(o.memory) + " not read: " + (text ? text : "aborted"));
      return kExitTimeout;
    }
  }
  return kExitOk;
}

// The file's 30 values, or the exit status with the reason on standard error.
int readFile(const Options& o, uint16_t values[parafile::kValues]) {
  const parafile::ReadResult r = parafile::ReadParaFile(o.file, values);
  if (r.error == parafile::ReadError::None) return kExitOk;
  Complain(o.command, o.file + ": " + parafile::ReadErrorText(r));
  return kExitBadFile;
}

}  // namespace

int RunGet(const Options& o) {
  Session session;
  if (const int status = session.open(o)) return status;
  uint16_t values[parafile::kValues];
  if (const int status = readBothPages(o, values)) return status;
  // "-" is standard output; a device or a pipe is written as it stands, a file replaced whole.
  std::string reason;
  if (!parafile::WriteParaFile(o.file, values, &reason)) {
    Complain(o.command, "cannot write " + o.file + ": " + reason);
    return kExitBadFile;
  }
  return kExitOk;
}

int RunSend(const Options& o) {
  // The file is checked before anything goes on the line.
  uint16_t values[parafile::kValues];
  if (const int status = readFile(o, values)) return status;
  Session session;
  if (const int status = session.open(o)) return status;
  // The edge window's limits depend on the sensor's line: the checks need its resolution.
  if (GetHARDWAREInfo() != 1) {
    Complain(o.command, std::string("no hardware information: ") + szStatus);
    return kExitTimeout;
  }
  // The same checks as the window's Send, so both put the same words on the line.
  const auto changes = paramwords::BringIntoRange(values, ccdsubpixel, ccdvirtpixel);
  const int multi = scaling::SlopeMulti(ccdtype);
  for (const auto& d : changes)
    Complain(o.command, o.file + ": " + paramwords::Describe(d, multi) +
                            (o.strict ? " (out of range)" : " (brought into range)"));
  if (o.strict && !changes.empty()) {
    Complain(o.command, o.file + ": values out of range - nothing sent (--strict)");
    return kExitBadFile;
  }
  uint16_t pages[2][PNUM];
  std::memcpy(pages, values, sizeof pages);
  switch (WritePagesVerified(memoryTarget(o.memory), pages)) {
    case SendResult::Verified:
      std::printf("%s\n", szStatus);
      return kExitOk;
    case SendResult::Differs:
      Complain(o.command, szStatus);
      return kExitNotVerified;
    case SendResult::NotAnswered:
    case SendResult::Aborted:
      break;
  }
  Complain(o.command, szStatus);
  return kExitTimeout;
}

int RunCompare(const Options& o) {
  uint16_t fromFile[parafile::kValues];
  if (const int status = readFile(o, fromFile)) return status;
  Session session;
  if (const int status = session.open(o)) return status;
  // The slope is shown in the sensor's own scale, which depends on its CCD type; without an
  // answer the common scale is used.
  GetHARDWAREInfo();
  uint16_t fromSensor[parafile::kValues];
  if (const int status = readBothPages(o, fromSensor)) return status;

  const auto differences = paramwords::Compare(fromFile, fromSensor);
  if (differences.empty()) {
    std::printf("%s and sensor %s are equal\n", o.file.c_str(), memoryName(o.memory));
    return kExitOk;
  }
  std::printf("%s -> sensor %s: %zu difference%s\n", o.file.c_str(), memoryName(o.memory),
              differences.size(), differences.size() == 1 ? "" : "s");
  const int multi = scaling::SlopeMulti(ccdtype);
  for (const auto& d : differences) std::printf("  %s\n", paramwords::Describe(d, multi).c_str());
  return kExitDifferent;
}

}  // namespace cli
