// One line per event on standard error, with the priority prefix the journal reads
// ("<6>connected to /dev/ttyUSB0: ...").
#pragma once

enum LogPriority { kLogError = 3, kLogWarning = 4, kLogNotice = 5, kLogInfo = 6, kLogDebug = 7 };

// printf-style; the line end is added. Each line is written whole in one call.
void LogLine(LogPriority priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
