#include "link/trace.h"

#include <cstdio>

#include "core/trace_format.h"
#include "platform/timing.h"

namespace {

std::FILE* g_file = nullptr;
double g_start = 0.0;
TraceListener g_listener = nullptr;
void* g_listenerContext = nullptr;

void put(const std::string& line) {
  if (g_listener) g_listener(line.c_str(), g_listenerContext);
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

bool TraceOn() { return g_file != nullptr || g_listener != nullptr; }

void SetTraceListener(TraceListener listener, void* context) {
  if (listener && !g_listener && !g_file) g_start = Timer();
  g_listener = listener;
  g_listenerContext = context;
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
