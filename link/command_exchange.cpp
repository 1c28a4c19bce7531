#include "link/command_exchange.h"

#include "app/globals.h"
#include "link/exchange.h"
#include "link/frame_codec.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "platform/ui.h"

namespace {

// Longest wait for a polling loop's raw-values reply that is still on its way: a request and
// its reply take about 40 ms at 19200 baud.
constexpr double kInFlightWait = 0.2;

}  // namespace

int SendCommandOrder(uint16_t order, uint16_t sub) {
  // A running loop may have a raw-values request on the line. Its reply and ours would then
  // arrive back to back, and the receive handler keeps only the first frame of a burst, so
  // our reply would be flushed and the command reported as unanswered. Let that reply land.
  if (stop_flag == 0 && rx_flag == 0) {
    const double begin = Timer();
    while (rx_flag == 0 && Timer() - begin <= kInFlightWait) ProcessSystemEvents();
  }
  FlushInQ(com);
  FlushOutQ(com);
  rx_flag = 0;
  parameter[1] = order;
  parameter[2] = sub;
  FillTxBuf(order, sub, pp);
  nBytesW = ComWrt(com, reinterpret_cast<const char*>(szWriteBuf), frame::kFrameBytes);
  ShowText("Reset Max/Min values...");

  const double start = Timer();
  for (;;) {
    if (rx_flag != 0) {
      // These commands usually run nested in a polling loop whose raw-values reply may still
      // be on its way; taking it for this reply would copy measured values into the
      // calibration or report a command the sensor never answered.
      if (frame::WordAt(szReadBuf, 2) == order) {
        GetRxBuf();
        return 1;
      }
      rx_flag = 0;
    }
    if (Timer() - start > TIMEOUT) {
      SetStatus("Timeout-RS-232...");
      return 0;
    }
    ProcessSystemEvents();
  }
}
