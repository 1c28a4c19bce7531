/*
 * Every frame passes through record, which copies its bytes into a ring of the last kTraceKept
 * frames and, only while a log file or listener exists, formats one line for the listeners and the
 * file. The clock starts at StartTrace or at the first frame, and ClearTraceKept restarts it only
 * without an open log. A failed write or close abandons the log, sets g_failed until the next
 * StartTrace and reports once through the handler or standard error.
 */
#include "link/trace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/trace_format.h"
#include "platform/file_output.h"
#include "platform/timing.h"

namespace {

fileout::OutputStream g_log;
bool g_failed = false;
std::string g_reason;
TraceFailureHandler g_onFailure = nullptr;
double g_start = 0.0;
bool g_clockSet = false;
struct Listener {
  TraceListener call = nullptr;
  void* context = nullptr;
};
Listener g_listeners[kTraceListeners];
int g_listening = 0;

// One frame as it passed: no text is made for it until somebody asks.
struct Kept {
  double at = 0.0;  // Timer()
  trace::Direction direction = trace::Direction::Out;
  uint16_t order = 0;
  int count = 0;
  char note[16] = {};
  uint8_t bytes[kTraceKeptBytes];
};
// Ring of kept frames: after 402 frames g_next is 2 and g_keptCount stays 400, so the oldest kept
// frame sits at index 2.
Kept g_kept[kTraceKept];
int g_next = 0;  // where the next frame goes
int g_keptCount = 0;

double since(double at) { return at - g_start; }

std::string lineOf(const Kept& k) {
  return trace::Line(since(k.at), k.direction, k.order, k.bytes, std::min(k.count, kTraceKeptBytes), k.note);
}

// Says that the log failed: to the handler, or on standard error.
void report(const std::string& path) {
  g_failed = true;
  if (g_onFailure)
    g_onFailure(path, g_reason);
  else
    std::fprintf(stderr, "orvex-zevor: writing the traffic log %s failed: %s - the log is stopped\n",
                 path.c_str(), g_reason.c_str());
}

void logFailed() {
  g_reason = g_log.reason();
  const std::string path = g_log.path();
  // Nothing more is written: the file keeps its whole lines (or, before the first one, the
  // old file stays).
  if (g_log.written() > 0) g_log.close();
  g_log.abandon();
  report(path);
}

void put(const std::string& line) {
  for (const Listener& l : g_listeners)
    if (l.call) l.call(line.c_str(), l.context);
  if (!g_log.isOpen()) return;
  // A log is read most when something went wrong: each line is on disk at once.
  if (!g_log.write(line.data(), line.size()) || !g_log.publish()) logFailed();
}

// A negative count is stored as 0; the ring keeps only the first kTraceKeptBytes bytes and 15 note
// characters, but the live line uses the full count and note.
void record(trace::Direction direction, uint16_t order, const uint8_t* bytes, int count, const char* note) {
  const double now = Timer();
  if (!g_clockSet) {
    g_start = now;
    g_clockSet = true;
  }
  Kept& k = g_kept[g_next];
  k.at = now;
  k.direction = direction;
  k.order = order;
  k.count = std::max(count, 0);
  std::memcpy(k.bytes, bytes, static_cast<size_t>(std::min(k.count, kTraceKeptBytes)));
  const char* text = note ? note : "";
  const size_t length = std::min(std::strlen(text), sizeof k.note - 1);
  std::memcpy(k.note, text, length);
  k.note[length] = '\0';
  g_next = (g_next + 1) % kTraceKept;
  if (g_keptCount < kTraceKept) ++g_keptCount;
  if (TraceOn())
    put(trace::Line(since(now), direction, order, bytes, k.count, note ? note : ""));
}

}  // namespace

bool StartTrace(const std::string& path) {
  // An open log is closed first, so a failed close is still reported before the failure state is
  // reset.
  StopTrace();
  g_failed = false;
  g_reason.clear();
  g_start = Timer();
  g_clockSet = true;
  if (g_log.open(path)) return true;
  g_reason = g_log.reason();
  return false;
}

void StopTrace() {
  if (g_log.isOpen() && !g_log.close()) {
    g_reason = g_log.reason();
    g_log.abandon();
    report(g_log.path());
  }
  g_log.abandon();
}

void SetTraceFailureHandler(TraceFailureHandler handler) { g_onFailure = handler; }
bool TraceFailed() { return g_failed; }
const std::string& TraceReason() { return g_reason; }

bool TraceOn() { return g_log.isOpen() || g_listening > 0; }

bool AddTraceListener(TraceListener listener, void* context) {
  // The same listener and context pair is accepted once: adding it again returns true without
  // taking a second slot.
  for (const Listener& l : g_listeners)
    if (l.call == listener && l.context == context) return true;
  for (Listener& l : g_listeners) {
    if (l.call) continue;
    l = Listener{listener, context};
    ++g_listening;
    return true;
  }
  return false;
}

void RemoveTraceListener(TraceListener listener, void* context) {
  for (Listener& l : g_listeners) {
    if (l.call != listener || l.context != context) continue;
    l = Listener{};
    --g_listening;
  }
}

void TraceOut(uint16_t order, const uint8_t* bytes, int count) {
  record(trace::Direction::Out, order, bytes, count, "");
}

void TraceIn(uint16_t order, const uint8_t* bytes, int count, const char* note, bool passedOver) {
  record(passedOver ? trace::Direction::PassedOver : trace::Direction::In, order, bytes, count, note);
}

int TraceKeptCount() { return g_keptCount; }

std::string TraceKeptLine(int k) {
  if (k < 0 || k >= g_keptCount) return std::string();
  // Adding kTraceKept keeps the index non-negative: with 3 kept and g_next 3, k 0 gives (3 - 3 + 0
  // + 400) % 400 = 0; with 400 kept and g_next 2 it gives 2.
  return lineOf(g_kept[(g_next - g_keptCount + k + kTraceKept) % kTraceKept]);
}

void ClearTraceKept() {
  g_next = g_keptCount = 0;
  // While a log is open its clock keeps running, so its times stay counted from StartTrace.
  if (!g_log.isOpen()) g_clockSet = false;
}
