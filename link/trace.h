// The traffic log (--trace FILE): every request written and every run of bytes received,
// one line each (core/trace_format.h), flushed as it is written.
#pragma once
#include <cstdint>
#include <string>

// Opens `path` for the log (replacing an older file) and starts its clock at 0. False when the
// file cannot be created; the tool then runs without a log.
bool StartTrace(const std::string& path);
// Closes the log.
void StopTrace();
bool TraceOn();
// Logs a request written to the sensor.
void TraceOut(uint16_t order, const uint8_t* bytes, int count);
// Logs bytes received: the reply taken for `order` (note names an outcome other than a good
// reply, e.g. "timeout"), or, with order 0 and passedOver, bytes that answered nothing.
void TraceIn(uint16_t order, const uint8_t* bytes, int count, const char* note, bool passedOver);
