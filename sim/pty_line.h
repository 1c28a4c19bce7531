// The master side of a pseudo-terminal, as the virtual sensor's end of the serial line.
// The slave is set to raw 19200 8N1 so a client sees the bytes unchanged. A client may
// close and reopen the slave at any time: while none has it open the master reports
// hang-up, which this class reports as NoClient rather than as an error.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

namespace sim {

class PtyLine {
 public:
  enum class Status { Data, Idle, NoClient };

  PtyLine() = default;
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  bool open();  // false when no pseudo-terminal can be had
  void close();
  bool isOpen() const { return m_fd >= 0; }
  const std::string& slavePath() const { return m_slavePath; }

  // Waits at most timeoutMs for bytes from the client.
  Status wait(int timeoutMs);
  // Reads what is waiting, at most max bytes: the count, 0 for nothing, -1 for no client.
  int read(uint8_t* buffer, int max);
  // Writes all bytes unless the client has gone or stops reading for a while; then the
  // rest is dropped, as a line without a listener drops it. Safe from several threads.
  bool write(const uint8_t* data, int length);

 private:
  bool clientGone();
  int m_fd = -1;
  std::string m_slavePath;
  std::mutex m_writeMutex;
};

}  // namespace sim
