// The traffic log: every request written and every run of bytes received. The last
// kTraceKept of them are always kept as they came (bytes, not text) from the start-up on, which
// costs a copy per frame; a line of text (core/trace_format.h) is made only for a log file
// (--trace FILE, flushed as it is written), for a listener, or when a kept line is asked for.
#pragma once
#include <cstdint>
#include <string>

// Opens `path` for the log and starts its clock at 0; the log takes the place of an older
// file with its first line (platform/file_output.h: a link's target is replaced, a device or
// pipe written directly). False when it cannot be written, with TraceReason() saying why; the
// tool then runs without a log.
bool StartTrace(const std::string& path);
// Closes the log.
void StopTrace();
// A write to the log failed: the log has stopped, its file ends on its last whole line, and
// TraceFailed() stays true until the next StartTrace. Without a handler the reason goes to
// standard error.
using TraceFailureHandler = void (*)(const std::string& path, const std::string& reason);
void SetTraceFailureHandler(TraceFailureHandler handler);
bool TraceFailed();
const std::string& TraceReason();
// True while a log file is open or a listener is added.
bool TraceOn();
// Hands every log line (with its line end) to `listener` as it is made, with or without a log
// file (the window's traffic view while it is shown). At most kTraceListeners at a time; false
// when full, true when already there.
constexpr int kTraceListeners = 3;
using TraceListener = void (*)(const char* line, void* context);
bool AddTraceListener(TraceListener listener, void* context);
void RemoveTraceListener(TraceListener listener, void* context);
// Logs a request written to the sensor.
void TraceOut(uint16_t order, const uint8_t* bytes, int count);
// Logs bytes received: the reply taken for `order` (note names an outcome other than a good
// reply, e.g. "timeout"), or, with order 0 and passedOver, bytes that answered nothing.
void TraceIn(uint16_t order, const uint8_t* bytes, int count, const char* note, bool passedOver);

// The frames kept, newest last: how many (at most kTraceKept), and line k of them (0 the
// oldest) as the log writes it. A kept run of bytes holds its first kTraceKeptBytes bytes.
constexpr int kTraceKept = 400;
constexpr int kTraceKeptBytes = 160;
int TraceKeptCount();
std::string TraceKeptLine(int k);
// Forgets the frames kept and starts the clock again (a new start of the tool).
void ClearTraceKept();
