#include "link/exchange.h"

#include <algorithm>
#include <cstring>

#include "state/controls.h"
#include "state/globals.h"
#include "core/frame_codec.h"
#include "link/trace.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "platform/ui.h"

namespace {

// A plain reply (firmware text, data block) has no frame around it: it is complete when its
// count has arrived and the line has then been quiet for a few byte times, so that a reply
// with stray bytes in front is seen as too long instead of being taken shifted.
constexpr double kQuietGap = kPlainReplyQuiet;

int g_port = 1;
// Bytes received for the request in flight.
uint8_t g_rx[kBufBytes];
int g_rxLength = 0;
double g_lastByteAt = 0.0;
long long g_passedOver = 0;  // bytes that answered no request

PendingReply* g_inFlight = nullptr;
LinkResult g_lastResult = LinkResult::Ok;  // how the request last finished came to an end
// The last reply was a plain one taken at its count: what follows it must be seen, not flushed.
bool g_tailUnseen = false;
int g_sequences = 0;
void (*g_idleHook)() = nullptr;
bool g_aborting = false;
double g_timeoutScale = 1.0;
double g_pauseScale = 1.0;  // tests only: shorter pauses between requests
bool g_waitInEventLoop = false;  // the service: reply waits sleep in the event loop

const char* traceNote(LinkResult result) {
  switch (result) {
    case LinkResult::Ok: return "";
    case LinkResult::Timeout: return "timeout";
    case LinkResult::BadSync: return "bad sync word";
    case LinkResult::WrongLength: return "too long";
    case LinkResult::Aborted: return "given up";
  }
  return "";
}

void finish(PendingReply& p, LinkResult result) {
  TraceIn(p.order, p.bytes, result == LinkResult::Aborted ? 0 : p.length, traceNote(result), false);
  g_lastResult = result;
  p.done = true;
  p.inFlight = false;
  p.result = result;
  if (g_inFlight == &p) g_inFlight = nullptr;
  g_rxLength = 0;
}

// Finishes the request in flight with every byte that has come as its reply.
void finishWithWhatCame(PendingReply& p, LinkResult result) {
  p.length = g_rxLength;
  std::memcpy(p.bytes, g_rx, static_cast<size_t>(g_rxLength));
  finish(p, result);
}

// Takes what the port holds. Bytes that answer no request are noise and go.
void pullBytes() {
  int waiting = GetInQLen(g_port);
  while (waiting > 0) {
    if (g_inFlight && g_rxLength == kBufBytes) {
      // Far more than any reply: the oldest half is noise (a plain reply is too long anyway).
      constexpr int kKeep = kBufBytes / 2;
      std::memmove(g_rx, g_rx + kBufBytes - kKeep, kKeep);
      g_rxLength = kKeep;
      g_passedOver += kBufBytes - kKeep;
    }
    if (!g_inFlight) {
      // Nothing asked for them: a late reply or noise.
      char sink[256];
      const int n = ComRd(g_port, sink, std::min<int>(waiting, sizeof sink));
      if (n <= 0) return;
      TraceIn(0, reinterpret_cast<const uint8_t*>(sink), n, "", true);
      g_passedOver += n;
    } else {
      const int n = ComRd(g_port, reinterpret_cast<char*>(g_rx + g_rxLength),
                          std::min(waiting, kBufBytes - g_rxLength));
      if (n <= 0) return;
      g_rxLength += n;
      g_lastByteAt = Timer();
    }
    waiting = GetInQLen(g_port);
  }
}

// Finishes the request in flight when what has come decides it: its reply complete, a
// foreign sync word, or too long. False while more is to come.
bool complete(PendingReply* p) {
  if (p->rawBytes == 0) {
    const frame::ScanResult scan = frame::FindReply(g_rx, g_rxLength, p->order, p->sub);
    if (scan.status != frame::ReplyScan::NeedMore) {
      if (scan.start > 0) {
        TraceIn(0, g_rx, scan.start, "", true);
        g_passedOver += scan.start;
      }
      std::memcpy(p->bytes, g_rx + scan.start, frame::kFrameBytes);
      p->length = frame::kFrameBytes;
      finish(*p, scan.status == frame::ReplyScan::Found ? LinkResult::Ok : LinkResult::BadSync);
      return true;
    }
  } else if (g_rxLength >= p->rawBytes) {
    if (p->atCount || Timer() - g_lastByteAt >= kQuietGap) {
      finishWithWhatCame(*p, g_rxLength == p->rawBytes ? LinkResult::Ok : LinkResult::WrongLength);
      return true;
    }
    WakeUpAfter(kQuietGap);
  }
  return false;
}

// Decides the request in flight: its reply complete, a foreign sync word, too long, or late.
void settle() {
  PendingReply* p = g_inFlight;
  if (!p) return;
  if (g_aborting) {
    finish(*p, LinkResult::Aborted);
    return;
  }
  if (complete(p)) return;
  if (Timer() - p->sentAt > ScaledTimeout(p->timeout)) {
    // The timeout judges the sensor, not the tool: when the tool itself was busy (a first
    // paint, a loaded machine), the reply may be waiting in the driver, not yet taken into
    // the port's queue by event handling. What is there is taken first.
    if (ComReadWaiting(g_port) > 0) {
      pullBytes();
      if (g_inFlight != p || complete(p)) return;
    }
    if (p->rawBytes > 0 && !p->atCount && g_rxLength >= p->rawBytes) {
      // A whole plain reply was waiting: the quiet gap after it passed while the tool was
      // busy, so it is judged by its count now.
      finishWithWhatCame(*p, g_rxLength == p->rawBytes ? LinkResult::Ok : LinkResult::WrongLength);
      return;
    }
    finishWithWhatCame(*p, LinkResult::Timeout);
  }
}

// Tells the port how many bytes the reply in flight still lacks at the least (stray bytes in
// front of it only add to them): a port that can wakes the tool only once they are there.
void expectRest(const PendingReply& p) {
  const int whole = p.rawBytes > 0 ? p.rawBytes : frame::kFrameBytes;
  ExpectComBytes(g_port, std::max(1, whole - g_rxLength));
}

void serviceLine() {
  const double lastByteBefore = g_lastByteAt;
  pullBytes();
  settle();
  // What the reply lacks changes only when bytes for it came: the port is told again then.
  if (g_inFlight && g_lastByteAt != lastByteBefore) expectRest(*g_inFlight);
}

}  // namespace

PendingReply::~PendingReply() {
  if (g_inFlight == this) {
    g_inFlight = nullptr;
    g_rxLength = 0;
  }
}

void FillTxBuf(uint16_t order, uint16_t sub, const uint16_t* payload) {
  frame::EncodeRequest(szWriteBuf, order, sub, payload);
}

int WriteTxBuf() {
  nBytesW = ComWrt(g_port, reinterpret_cast<const char*>(szWriteBuf), frame::kFrameBytes);
  TraceOut(frame::WordAt(szWriteBuf, 2), szWriteBuf, nBytesW > 0 ? nBytesW : 0);
  return nBytesW;
}

int GetRxBuf() { return frame::DecodeReply(szReadBuf, pp); }

void RX_Receive_Function(int /*port*/, int eventBits, void* /*callbackData*/) {
  // Also called for the event character and an empty output queue; only bytes matter here.
  if (!(eventBits & LWRS_RXFLAG)) return;
  serviceLine();
}

void InstallFrameHandler(int port) {
  g_port = port;
  InstallComCallback(port, eventMask, frame::kFrameBytes, syncChar, RX_Receive_Function, nullptr);
}

long long BytesPassedOver() { return g_passedOver; }

uint16_t OrderInFlight() { return g_inFlight ? g_inFlight->order : 0; }

namespace {

// While a reply is awaited the wait sleeps on the port itself, as a plain blocking client does:
// each piece of the reply wakes the tool for its read alone, and the last piece lets the next
// request leave at once, with no event handling (drawing, timers) between them. Events are
// handled at least every 40 ms, so the window, Stop and the display-rate drawing keep their
// pace. They are best handled while the line is sure to stay busy for a while: when a reply
// has begun to arrive and a good part of it is still to come. Then the drawing neither delays
// the next request nor keeps the processor from the sensor's side of the line, and it needs no
// wake-up of its own. On the paced line every cycle's events are handled that way, at the
// first piece of the reply.
constexpr double kEventSlice = 0.040;
// Bytes still to come that make the line busy for long enough (8 ms at 19200 baud).
constexpr int kBusyBytes = 16;
double g_eventsAt = -1.0;  // when events were last handled during a wait

// How long the wait on the port may sleep: until events are due again, the quiet gap that
// completes a plain reply has passed, or the request in flight times out.
double portWait(const PendingReply& p, double now) {
  double until = g_eventsAt + kEventSlice;
  if (p.rawBytes > 0 && !p.atCount && g_rxLength >= p.rawBytes)
    until = std::min(until, g_lastByteAt + kQuietGap);
  until = std::min(until, p.sentAt + ScaledTimeout(p.timeout) + 0.001);
  return std::max(0.0, until - now);
}

// Whether events may be handled now: the slice is over, or half of it is and the reply is
// under way with a good part still to come.
bool eventsDue(const PendingReply& p, double now) {
  const double since = now - g_eventsAt;
  if (since >= kEventSlice) return true;
  if (since < kEventSlice / 2 || g_rxLength == 0) return false;
  const int expected = p.rawBytes > 0 ? p.rawBytes : frame::kFrameBytes;
  return expected - g_rxLength >= kBusyBytes;
}

}  // namespace

void PumpEvents() {
  if (g_waitInEventLoop && g_inFlight) {
    // Bytes on the line come as events like any other (the receive handler runs from them),
    // so a network request is answered while the reply is still on its way.
    const PendingReply& p = *g_inFlight;
    double until = p.sentAt + ScaledTimeout(p.timeout) + 0.001;
    if (p.rawBytes > 0 && !p.atCount && g_rxLength >= p.rawBytes)
      until = std::min(until, g_lastByteAt + kQuietGap);
    WaitForEvents(std::max(0.0, until - Timer()));
    serviceLine();
    return;
  }
  if (const PendingReply* p = g_inFlight) {
    const double now = Timer();
    if (eventsDue(*p, now)) {
      g_eventsAt = now;
      ProcessPendingEvents();
      serviceLine();
      return;
    }
    if (WaitForComInput(g_port, portWait(*p, now)) >= 0) {
      serviceLine();
      return;
    }
    // A port that cannot be waited on (closed, gone): the event loop sleeps instead, and the
    // request still ends with its timeout.
  }
  ProcessSystemEvents();
  serviceLine();
}

void PumpPendingEvents() {
  ProcessPendingEvents();
  serviceLine();
}

LinkResult LastFinishedResult() { return g_lastResult; }

void WaitLineFree() {
  while (g_inFlight) PumpEvents();
}

bool BeginRequest(const Request& request, PendingReply& pending) {
  WaitLineFree();
  const uint16_t order = frame::Code(request.order);
  pending.order = order;
  pending.sub = request.matchPage ? request.sub : -1;
  pending.rawBytes = std::min(request.rawBytes, kBufBytes);
  pending.atCount = request.atCount && request.rawBytes > 0;
  pending.timeout = request.timeout;
  pending.done = false;
  pending.length = 0;
  if (g_aborting) {
    finish(pending, LinkResult::Aborted);
    return false;
  }
  // Whatever is still on the line belongs to no request: it goes before the new one, counted.
  // After a reply taken at its count nothing is flushed unseen: its tail, if any, shows in
  // front of the next reply.
  pullBytes();
  if (!g_tailUnseen) FlushInQ(g_port);
  g_tailUnseen = pending.atCount;
  FlushOutQ(g_port);
  g_rxLength = 0;
  parameter[1] = order;
  parameter[2] = request.sub;
  FillTxBuf(order, request.sub, request.payload);
  rx_flag = 0;
  pending.sentAt = Timer();
  pending.inFlight = true;
  g_inFlight = &pending;
  const bool whole = WriteTxBuf() == frame::kFrameBytes;
  expectRest(pending);
  if (request.waitingText && (whole || !request.textOnlyWhenWritten)) ShowText(request.waitingText);
  return whole;
}

LinkResult TakeReply(PendingReply& pending) {
  if (!pending.done) return LinkResult::Timeout;
  const int kept = std::min(pending.length, kBufBytes);
  if (pending.rawBytes == 0) {
    if (pending.result == LinkResult::Ok || pending.result == LinkResult::BadSync)
      std::memcpy(szReadBuf, pending.bytes, frame::kFrameBytes);
    if (pending.result == LinkResult::Ok) {
      graph_flag = GetRxBuf();
      rx_flag = 1;
    }
  } else {
    std::memcpy(szReadBuf, pending.bytes, static_cast<size_t>(kept));
    nBytesR = pending.length;
  }
  return pending.result;
}

LinkResult Exchange(const Request& request) {
  PendingReply pending;
  BeginRequest(request, pending);
  while (!pending.done) PumpEvents();
  return TakeReply(pending);
}

void Pause(double seconds) {
  const double end = Timer() + seconds * g_pauseScale;
  while (!g_aborting && Timer() < end) {
    WakeUpAfter(end - Timer());
    PumpEvents();
  }
}

const char* FailureText(LinkResult result, const char* timeoutText) {
  switch (result) {
    case LinkResult::Ok: return nullptr;
    case LinkResult::BadSync: return "read error - not sync byte 0xAA!";
    case LinkResult::Aborted: return nullptr;
    case LinkResult::WrongLength:
    case LinkResult::Timeout: break;
  }
  return timeoutText;
}

LinkSequence::LinkSequence() { ++g_sequences; }
LinkSequence::~LinkSequence() {
  if (--g_sequences == 0 && g_idleHook) g_idleHook();
}
bool LinkBusy() { return g_sequences > 0; }
void SetLinkIdleHook(void (*hook)()) { g_idleHook = hook; }

void AbortLink() {
  g_aborting = true;
  if (g_inFlight) finish(*g_inFlight, LinkResult::Aborted);
}
bool LinkAborted() { return g_aborting; }

void ReleaseLine() {
  if (g_inFlight) finish(*g_inFlight, LinkResult::Aborted);
}

void ResetLink() {
  g_aborting = false;
  g_tailUnseen = false;
  g_inFlight = nullptr;
  g_rxLength = 0;
  g_sequences = 0;
  g_timeoutScale = 1.0;
}

void SetLinkTimeoutScale(double scale) { g_timeoutScale = scale > 0 ? scale : 1.0; }
double ScaledTimeout(double seconds) { return seconds * g_timeoutScale; }
void SetLinkPauseScale(double scale) { g_pauseScale = scale > 0 ? scale : 1.0; }

void SetLinkWaitsInEventLoop(bool on) { g_waitInEventLoop = on; }

namespace {
StatusSink g_statusSink = nullptr;

void toStatusLine(const char* text) {
  if (g_statusSink) g_statusSink(text, false);
  else SetCtrlVal(pHandle, PANEL_TXTStatus, text);
}
}  // namespace

void SetStatusSink(StatusSink sink) { g_statusSink = sink; }

void ShowStatusHint(const char* text) {
  if (g_statusSink) g_statusSink(text, true);
}

void ShowStatus() { toStatusLine(szStatus); }

void ShowStatusText(const char* text) {
  SetStatus(text);
  ShowStatus();
}

void ShowText(const char* text) { toStatusLine(text); }
