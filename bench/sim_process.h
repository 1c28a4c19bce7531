// The virtual sensor as a process of its own, so that the processor time the benchmark
// measures on its own process is the tool's alone.
#pragma once
#include <string>
#include <vector>

#include <sys/types.h>

class SimProcess {
 public:
  SimProcess() = default;
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Starts orvex-sensor-sim (paced, or instant) and reads its pseudo-terminal path; with a
  // wire-times file the sensor notes when each request came in and the reply before it went
  // out (the file is complete once the sensor has stopped). False when it cannot be started
  // or names no path.
  bool start(const std::string& program, bool instant, const std::string& wireTimesFile = {});
  void stop();
  const std::string& ptyPath() const { return m_path; }

 private:
  pid_t m_pid = -1;
  std::string m_path;
};

// A TCP port on 127.0.0.1 that is free now; 0 when none could be had.
int FreeLoopbackPort();
// Starts the program args[0] with the arguments that follow; with `quiet` its standard error
// goes to /dev/null. The process id, -1 when it cannot be started.
pid_t SpawnProgram(std::vector<std::string> args, bool quiet = false);
