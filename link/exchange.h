// The one request/reply path to the sensor. Every request goes out through Exchange (or, for
// the run loop's requests that wait in the background, BeginRequest), one at a time: a request
// is only written once the line is free, that is once the reply to the request before it has
// been taken or has timed out. A reply is taken only when it answers the request in flight
// (sync word 0x00AA, the same order code, and for page reads the same page); stray bytes and
// replies to nothing are passed over. The handler runs only inside event handling.
#pragma once
#include <cstdint>

#include "state/globals.h"
#include "core/frame_codec.h"

// Seconds of quiet on the line after which a plain reply is complete (unless taken at its
// count): a few byte times at 19200 baud, where a byte takes 0.52 ms.
constexpr double kPlainReplyQuiet = 0.003;

enum class LinkResult {
  Ok,           // the reply arrived and is in szReadBuf (a frame also decoded into pp)
  Timeout,      // nothing complete within the timeout (a short plain reply is dropped)
  BadSync,      // a reply to the order came with another sync word than 0x00AA
  WrongLength,  // a plain reply (firmware text, data block) came with more bytes than asked
  Aborted,      // the tool is closing: nothing waits any more
};

// One request on the line and, once `done`, its outcome. Lives on the stack of whoever waits
// for it; leaving that scope with the request still on the line frees the line.
struct PendingReply {
  PendingReply() = default;
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply();

  uint16_t order = 0;
  int sub = -1;         // page to match, or -1
  int rawBytes = 0;     // 0: a 36-byte frame; otherwise the exact length of a plain reply
  bool atCount = false; // a plain reply is complete at its count (see Request)
  double sentAt = 0.0;  // Timer() when written
  double timeout = 0.0;
  bool inFlight = false;
  bool done = false;
  LinkResult result = LinkResult::Timeout;
  int length = 0;       // bytes received (for a plain reply, all that came)
  uint8_t bytes[kBufBytes];
};

struct Request {
  frame::Order order;
  uint16_t sub = 0;
  const uint16_t* payload = pp;  // 15 words, sent as they stand when the line is free
  int rawBytes = 0;              // see PendingReply
  bool matchPage = false;        // page reads: the reply must carry the same page
  // A plain reply is complete when its count has arrived and the line has then been quiet for
  // a few byte times, so that a reply with more bytes than asked is refused whole. With
  // atCount it is complete at its count: bytes that follow it are then not flushed before the
  // next request but counted (BytesPassedOver) once they are seen, at the latest in front of
  // the next frame reply; the caller holds the reply until it knows the line behind it is clean.
  bool atCount = false;
  double timeout = TIMEOUT;      // seconds from the write
  const char* waitingText = nullptr;  // shown in the status line once the frame is written
  bool textOnlyWhenWritten = false;   // ... only when all 36 bytes went out
};

// Sends `request` and waits for its reply. On Ok the reply is in szReadBuf, a frame is also
// decoded into pp (rx_flag 1, graph_flag set) and nBytesR holds a plain reply's count. Shows
// only the waiting text; the caller reports the outcome (FailureText).
LinkResult Exchange(const Request& request);
// Writes `request` and returns at once; the reply lands in `pending` while events are handled
// (PumpEvents). False when the frame did not go out whole.
bool BeginRequest(const Request& request, PendingReply& pending);
// Takes the reply of a finished request as Exchange does; returns its result.
LinkResult TakeReply(PendingReply& pending);
// Waits until no request is on the line: a request of a polling loop further up the stack is
// answered into its own PendingReply (or times out) first. Fill pp after this, not before.
void WaitLineFree();
// How the request that finished last came to an end (after WaitLineFree: the one that was on
// the line, a polling loop's request among them).
LinkResult LastFinishedResult();
// Bytes that answered no request (late replies, noise, bytes in front of a frame reply),
// since the start.
long long BytesPassedOver();
// The order code of the request on the line, 0 when the line is free.
uint16_t OrderInFlight();
// Handles pending events, then takes any bytes that came and settles the request in flight.
void PumpEvents();
// The same without sleeping when no event is pending.
void PumpPendingEvents();
// Handles events for `seconds` (or until the tool closes): the pause between two requests.
void Pause(double seconds);
// The status text for a failed exchange: `timeoutText` for a timeout, the sync text for a
// foreign sync word; nullptr when the tool is closing.
const char* FailureText(LinkResult result, const char* timeoutText);

// A sequence of exchanges started by the user (a Get, a Send, the start-up, a command):
// while one runs, the presses that would start another are held (LinkBusy) and run after it.
class LinkSequence {
 public:
  LinkSequence();
  ~LinkSequence();
  LinkSequence(const LinkSequence&) = delete;
  LinkSequence& operator=(const LinkSequence&) = delete;
};
bool LinkBusy();
// Called each time the last running sequence ends.
void SetLinkIdleHook(void (*hook)());

// Closing: every wait returns Aborted at once and nothing more is written.
void AbortLink();
bool LinkAborted();
// Frees the line from a request still on it (the port is being closed); its owner sees Aborted.
void ReleaseLine();
// Back to the start state (a new tool start in the same process), timeouts unscaled.
void ResetLink();
// Scales every reply timeout (tests only; the tool runs at 1).
void SetLinkTimeoutScale(double scale);
// `seconds` as the link's waits count them (scaled).
double ScaledTimeout(double seconds);
// Scales every Pause (tests only; the tool runs at 1). A new start keeps it.
void SetLinkPauseScale(double scale);
// On: a wait for a reply sleeps in the event loop instead of on the port alone, so every event
// (a network request) is handled as it comes rather than once a reply's first bytes are in.
// The service, which has no window to keep at display pace, runs so. A new start keeps it.
void SetLinkWaitsInEventLoop(bool on);

// Builds the 36-byte request in szWriteBuf.
void FillTxBuf(uint16_t order, uint16_t sub, const uint16_t* payload);
// Writes the 36-byte frame of szWriteBuf to the link's port; the count written goes into
// nBytesW and is returned (negative when the port is not open).
int WriteTxBuf();
// Decodes the 36 bytes of szReadBuf into pp; 1 for a raw-values reply, 0 otherwise.
int GetRxBuf();
// The receive handler, installed with eventMask, notify count 36 and event char sync: takes
// the bytes waiting and settles the request in flight.
void RX_Receive_Function(int port, int eventBits, void* callbackData);
// Installs the receive handler on `port`, which all requests then use.
void InstallFrameHandler(int port);
// Shows szStatus in the status line.
void ShowStatus();
// Puts a text into szStatus and shows it.
void ShowStatusText(const char* text);
// Shows a text in the status line and leaves szStatus alone (waiting texts).
void ShowText(const char* text);
// A line of advice that follows the text on show (what to do after a refusal): it goes to the
// message history and the status line's tooltip, and leaves the text on show alone.
void ShowStatusHint(const char* text);
// Where status texts and hints go once the window's status line is set up (the message
// history and the hold of outcomes against routine texts); without a sink a text goes
// straight into TXTStatus and a hint is dropped.
using StatusSink = void (*)(const char* text, bool hint);
void SetStatusSink(StatusSink sink);
