// info: the sensor's identity, from the same start-up conversation as the window's.
#include <cstdio>

#include "state/globals.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/info_format.h"
#include "cli/session.h"
#include "params/start_up.h"

namespace cli {

namespace {
constexpr int kFirmwareBytes = 72;
}  // namespace

int RunInfo(const Options& o) {
  Session session;
  StartUpReport report;
  if (const int status = session.open(o, &report)) return status;
  if (!report.identified()) {
    Complain(o.command,
             "no hardware information: " + report.at(StartStep::Hardware).failure);
    return kExitTimeout;
  }
  const int got = report.firmwareBytes;

  SensorInfo info;
  info.port = session.device();
  info.firmware = report.firmware;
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
    // The firmware text is the last step: its text (a timeout, a refused length) is the status.
    Complain(o.command, std::string("no firmware text: ") + szStatus);
    return kExitTimeout;
  }
  return kExitOk;
}

}  // namespace cli
