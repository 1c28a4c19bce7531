#include "link/trace.h"

#include <cstdio>

#include "core/trace_format.h"
#include "platform/timing.h"

namespace {

std::FILE* g_file = nullptr;
double g_start = 0.0;
struct Listener {
  TraceListener call = nullptr;
  void* context = nullptr;
};
Listener g_listeners[kTraceListeners];
int g_listening = 0;

void put(const std::string& line) {
  for (const Listener& l : g_listeners)
    if (l.call) l.call(line.c_str(), l.context);
  if (!g_file) return;
  std::fputs(line.c_str(), g_file);
  // A log is read most when something went wrong: each line is on disk at once.
  std::fflush(g_file);
}

}  // namespace

bool StartTrace(const std::string& path) {
  StopTrace();
  g_file = std::fopen(path.c_str(), "w");
  g_start = Timer();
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
    if (g_listening == 0 && !g_file) g_start = Timer();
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
  if (!TraceOn()) return;
  put(trace::Line(Timer() - g_start, trace::Direction::Out, order, bytes, count, ""));
}

void TraceIn(uint16_t order, const uint8_t* bytes, int count, const char* note, bool passedOver) {
  if (!TraceOn()) return;
  put(trace::Line(Timer() - g_start, passedOver ? trace::Direction::PassedOver : trace::Direction::In,
                  order, bytes, count, note ? note : ""));
}
