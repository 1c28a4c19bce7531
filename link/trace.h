// The traffic log (--trace FILE): every request written and every run of bytes received,
// one line each (core/trace_format.h), flushed as it is written, and handed to a listener.
#pragma once
#include <cstdint>
#include <string>

// Opens `path` for the log (replacing an older file) and starts its clock at 0. False when the
// file cannot be created; the tool then runs without a log.
bool StartTrace(const std::string& path);
// Closes the log.
void StopTrace();
// True while a log file is open or a listener is added.
bool TraceOn();
// Hands every log line (with its line end) to `listener` as it is made, with or without a log
// file (the window's traffic view). At most kTraceListeners at a time; false when full, true
// when already there. Without a file the clock starts with the first listener.
constexpr int kTraceListeners = 3;
using TraceListener = void (*)(const char* line, void* context);
bool AddTraceListener(TraceListener listener, void* context);
void RemoveTraceListener(TraceListener listener, void* context);
// Logs a request written to the sensor.
void TraceOut(uint16_t order, const uint8_t* bytes, int count);
// Logs bytes received: the reply taken for `order` (note names an outcome other than a good
// reply, e.g. "timeout"), or, with order 0 and passedOver, bytes that answered nothing.
void TraceIn(uint16_t order, const uint8_t* bytes, int count, const char* note, bool passedOver);
