#include "link/exchange.h"

#include "app/controls.h"
#include "app/globals.h"
#include "link/frame_codec.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "platform/ui.h"

void FillTxBuf(uint16_t order, uint16_t sub, const uint16_t* payload) {
  frame::EncodeRequest(szWriteBuf, order, sub, payload);
}

int WriteTxBuf(int port) {
  nBytesW = ComWrt(port, reinterpret_cast<const char*>(szWriteBuf), frame::kFrameBytes);
  return nBytesW;
}

int GetRxBuf() { return frame::DecodeReply(szReadBuf, pp); }

void RX_Receive_Function(int /*port*/, int eventBits, void* /*callbackData*/) {
  // The handler is also called for the event character and an empty output queue; only a
  // full frame waiting matters here.
  if (!(eventBits & LWRS_RXFLAG)) return;
  ComRd(com, reinterpret_cast<char*>(szReadBuf), frame::kFrameBytes);
  graph_flag = GetRxBuf();
  rx_flag = 1;
  // A reply is exactly one frame: whatever came with it is noise and goes.
  FlushInQ(com);
}

namespace {
bool g_frameHandlerOn = false;
}  // namespace

void InstallFrameHandler(int port) {
  InstallComCallback(port, eventMask, frame::kFrameBytes, syncChar, RX_Receive_Function, nullptr);
  g_frameHandlerOn = true;
}

void RemoveFrameHandler() {
  InstallComCallback(com, 0, frame::kFrameBytes, syncChar, nullptr, nullptr);
  g_frameHandlerOn = false;
}

bool FrameHandlerInstalled() { return g_frameHandlerOn; }

int WaitRxFull() {
  const double start = Timer();
  for (;;) {
    ProcessSystemEvents();
    if (Timer() - start > TIMEOUT) {
      SetStatus("Timeout-RS-232...");
      return 0;
    }
    if (rx_flag != 0) return 1;
  }
}

int ReadRawReply(int count, const char* timeoutText) {
  const double start = Timer();
  int n = 0;
  for (;;) {
    ProcessSystemEvents();
    n = GetInQLen(com);  // negative for a vanished port: runs into the timeout
    if (Timer() - start > TIMEOUT) {
      SetStatus(timeoutText);
      break;
    }
    if (n >= count) break;
  }
  // Whatever arrived is taken off the line, also when it is not what was asked for.
  const int toRead = n < 0 ? 0 : (n > kBufBytes ? kBufBytes : n);
  nBytesR = toRead > 0 ? ComRd(com, reinterpret_cast<char*>(szReadBuf), toRead) : 0;
  return n;
}

void ShowStatus() { SetCtrlVal(pHandle, PANEL_TXTStatus, szStatus); }

void ShowStatusText(const char* text) {
  SetStatus(text);
  ShowStatus();
}

void ShowText(const char* text) { SetCtrlVal(pHandle, PANEL_TXTStatus, text); }
