#include "serve/service_log.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

void LogLine(LogPriority priority, const char* format, ...) {
  char line[1024];
  int n = std::snprintf(line, sizeof line, "<%d>", static_cast<int>(priority));
  va_list args;
  va_start(args, format);
  const int body = std::vsnprintf(line + n, sizeof line - n - 1, format, args);
  va_end(args);
  if (body < 0) return;
  n += body;
  if (n > static_cast<int>(sizeof line) - 2) n = sizeof line - 2;  // a long line is cut
  line[n++] = '\n';
  // One write: lines of several services in one journal never interleave. A failed write to
  // standard error has nowhere to be told.
  const ssize_t written = ::write(STDERR_FILENO, line, n);
  (void)written;
}
