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

int exchangeCommand(uint16_t order, uint16_t sub);

}  // namespace

int SendCommandOrder(uint16_t order, uint16_t sub) {
  // Pressed inside a polling loop, the command may find the loop's request still on the line.
  // A raw-values reply and ours would arrive back to back, and the receive handler keeps only
  // the first frame of a burst, so ours would be flushed: let that reply land first. A block
  // of the video loop is waited for too (its 128 bytes are flushed below all the same; that
  // block read then times out and the loop goes on with its next cycle).
  const bool handlerWasOff = !FrameHandlerInstalled();
  if (loop_depth > 0) {
    const double begin = Timer();
    while (Timer() - begin <= kInFlightWait) {
      if (handlerWasOff ? GetInQLen(com) >= 128 : rx_flag != 0) break;
      ProcessSystemEvents();
    }
  }
  // The reply is a frame: the handler is on for this exchange even inside a block read.
  if (handlerWasOff) InstallFrameHandler();
  const int result = exchangeCommand(order, sub);
  if (handlerWasOff) RemoveFrameHandler();
  return result;
}

namespace {

int exchangeCommand(uint16_t order, uint16_t sub) {
  FlushInQ(com);
  FlushOutQ(com);
  rx_flag = 0;
  parameter[1] = order;
  parameter[2] = sub;
  FillTxBuf(order, sub, pp);
  WriteTxBuf();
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

}  // namespace
