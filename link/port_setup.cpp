/*
 * Opens the serial line with fixed settings and tests it with an echo frame. OpenLine sets the
 * timeout, empties both queues and installs the receive handler; CheckComLine fills pp from
 * parameter page 0, sends the line-check order and judges the reply only by its first word.
 */
#include "link/port_setup.h"

#include "state/controls.h"
#include "state/globals.h"
#include "link/exchange.h"
#include "core/page_map.h"
#include "platform/serial.h"
#include "platform/ui.h"

namespace {

// Negative codes not listed here, such as -5, fall to the generic text.
const char* openFailureText(int code) {
  switch (code) {
    case -1: return "Unknown system error";
    case -2: return "Invalid port number";
    case -3: return "Port is not open";
    case -4: return "Unknown I/0 error";
    case -6: return "No serial port found";
    case -7: return "Cannot open port";
    case -13: return "Invalid parameter";
    case -99: return "Timeout";
    default: return "RS-232 error!";
  }
}

}  // namespace

int OpenLine(int port) {
  const int opened = OpenComConfig(port, "", 19200, kParityNone, 8, 1, 4096, 4096);
  if (opened < 0) {
    // The system's reason (ComOpenFailureReason) is added by the caller, after the port.
    ShowStatusText(openFailureText(opened));
    return opened;
  }
  SetComTime(port, TIMEOUT);
  // Both queues are emptied so bytes from before the open are not taken as a reply.
  FlushInQ(port);
  FlushOutQ(port);
  SetCTSMode(port, 0);
  InstallFrameHandler(port);
  return 0;
}

int CheckComLine(int /*port*/) {
  WaitLineFree();
  pages::PageToPayload(parameter, 0, pp);
  const LinkResult result = Exchange(Request{frame::Order::LineCheck});
  int good = 0;
  // A bad sync still reaches the word check, so it is shown as a read error rather than a failure
  // text.
  if (result == LinkResult::Ok || result == LinkResult::BadSync) {
    pp[0] = static_cast<uint16_t>((szReadBuf[0] << 8) | szReadBuf[1]);
    if (pp[0] == 0x00AA) {
      SetStatus("Echo Check - Line Ok!");
      good = 1;
    } else {
      SetStatus("read error - not sync byte 0xAA!");
    }
  } else if (const char* text = FailureText(result, "Timeout-RS-232...")) {
    SetStatus(text);
  }
  ShowStatus();
  return good;
}

