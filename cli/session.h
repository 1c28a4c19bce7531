// The sensor a sub-command talks to: the virtual sensor or a port, the traffic log, the port
// opened and the line checked, on the tool's own link code.
#pragma once
#include <memory>
#include <string>

#include "cli/options.h"
#include "params/start_up.h"

namespace sim {
class VirtualSensor;
}

namespace cli {

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Starts the virtual sensor when asked, opens the port, starts the log and runs the line
  // check; with `startUp`, the whole start-up conversation as the window and the service hold
  // it, its outcome into `*startUp` (the steps after the line check are the caller's to judge).
  // kExitOk, or the exit status with its message already on standard error.
  int open(const Options& options, StartUpReport* startUp = nullptr);
  // The device the port number 1 stands for.
  const std::string& device() const { return m_device; }

 private:
  std::unique_ptr<sim::VirtualSensor> m_sensor;
  std::string m_device;
  bool m_open = false;
};

// "orvex-zevor COMMAND: text" on standard error.
void Complain(const std::string& command, const std::string& text);

}  // namespace cli
