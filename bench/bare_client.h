// A bare client of the sensor line: plain POSIX on the pseudo-terminal, no user interface,
// the same requests and replies as the tool's loops. It gives the cycle rate the line
// itself allows, against which the tool is measured.
#pragma once
#include <string>

struct CycleRate {
  long cycles = 0;
  double seconds = 0;
  double cpu = 0;  // the client's processor time in those seconds
  double threadCpu = 0;  // the same for the measuring thread alone (several clients in one process)
  long wakeUps = 0;  // times the process went to sleep and was woken again in those seconds
  double from = 0, to = 0;  // the measuring window, monotonic seconds
  double perSecond() const { return seconds > 0 ? cycles / seconds : 0; }
  double cpuShare() const { return seconds > 0 ? cpu / seconds : 0; }
};

// Voluntary context switches of the process so far: each one is a sleep and a wake-up.
long WakeUpsSoFar();

// The run loop's exchange: one raw-values request (order 8), its 36-byte reply, again.
CycleRate BareRunLoop(const std::string& ptyPath, double warmupSeconds, double seconds);
// The video loop's exchanges: one raw request, then four block requests (order 9) whose
// replies are 128 bytes each.
CycleRate BareVideoLoop(const std::string& ptyPath, double warmupSeconds, double seconds);
