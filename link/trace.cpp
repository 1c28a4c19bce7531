#include "link/trace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/trace_format.h"
#include "platform/timing.h"

namespace {

std::FILE* g_file = nullptr;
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
Kept g_kept[kTraceKept];
int g_next = 0;  // where the next frame goes
int g_keptCount = 0;

double since(double at) { return at - g_start; }

std::string lineOf(const Kept& k) {
  return trace::Line(since(k.at), k.direction, k.order, k.bytes, std::min(k.count, kTraceKeptBytes), k.note);
}

void put(const std::string& line) {
  for (const Listener& l : g_listeners)
    if (l.call) l.call(line.c_str(), l.context);
  if (!g_file) return;
  std::fputs(line.c_str(), g_file);
  // A log is read most when something went wrong: each line is on disk at once.
  std::fflush(g_file);
}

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
  std::snprintf(k.note, sizeof k.note, "%s", note ? note : "");
  g_next = (g_next + 1) % kTraceKept;
  if (g_keptCount < kTraceKept) ++g_keptCount;
  if (TraceOn())
    put(trace::Line(since(now), direction, order, bytes, k.count, note ? note : ""));
}

}  // namespace

bool StartTrace(const std::string& path) {
  StopTrace();
  g_file = std::fopen(path.c_str(), "w");
  g_start = Timer();
  g_clockSet = true;
  return g_file != nullptr;
}

void StopTrace() {
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
}

bool TraceOn() { return g_file != nullptr || g_listening > 0; }

bool AddTraceListener(TraceListener listener, void* context) {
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
  return lineOf(g_kept[(g_next - g_keptCount + k + kTraceKept) % kTraceKept]);
}

void ClearTraceKept() {
  g_next = g_keptCount = 0;
  if (!g_file) g_clockSet = false;
}
