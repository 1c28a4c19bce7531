// info: the sensor's identity, by the same hardware and firmware requests as the start-up.
#include <cstdio>

#include "state/globals.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/info_format.h"
#include "cli/session.h"
#include "link/exchange.h"
#include "link/identification.h"

namespace cli {

namespace {
constexpr int kFirmwareBytes = 72;
constexpr double kStepGap = 0.1;  // seconds between two requests, as the start-up keeps them
}  // namespace

int RunInfo(const Options& o) {
  Session session;
  if (const int status = session.open(o)) return status;
  Pause(kStepGap);
  if (GetHARDWAREInfo() != 1) {
    Complain(o.command, std::string("no hardware information: ") + szStatus);
    return kExitTimeout;
  }
  Pause(kStepGap);
  const int got = GetVERSIONInfo();

  SensorInfo info;
  info.port = session.device();
  // The text of the word form is kept in szVersion; the byte form only reaches the status.
  if (got == kFirmwareBytes) info.firmware = pcbtype == 0 ? szVersion : szStatus;
  info.ccdType = ccdtype;
  info.ccdResolution = ccdresolution;
  info.board = pcbtype;
  info.firmwareVersion = softversion;
  info.firstPixel = pixB;
  info.lastPixel = pixE;
  info.virtualPixels = ccdvirtpixel;
  info.subPixels = ccdsubpixel;
  std::fputs((o.json ? InfoJson(info) : InfoText(info)).c_str(), stdout);
  if (got != kFirmwareBytes) {
    Complain(o.command, std::string("no firmware text: ") + szStatus);
    return kExitTimeout;
  }
  return kExitOk;
}

}  // namespace cli
