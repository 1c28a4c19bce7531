#include "link/command_exchange.h"

#include "app/globals.h"
#include "link/exchange.h"
#include "link/frame_codec.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "platform/ui.h"

int SendCommandOrder(uint16_t order, uint16_t sub) {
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
