// One open serial device as the port operations (serial.h) use it, with two ways of reading:
// through QSerialPort, or on the plain device descriptor. Inside the platform layer only.
#pragma once
#include <functional>
#include <memory>
#include <string>

struct LineSettings {
  long baudRate = 19200;
  int dataBits = 8;
  int stopBits = 1;
};

// What a line tells the port operations. Each runs from event handling or from a wait on the
// line, never in the middle of another of the line's calls; after `bytesCame` and `gone` the
// line object may already be deleted.
struct LineHooks {
  std::function<void()> bytesCame;  // bytes were taken in from the driver
  // The bytes written have all been handed to the driver (QSerialPort's line only; no receive
  // handler of the tool asks for it).
  std::function<void()> written;
  std::function<void()> gone;       // the device hung up or failed: the line is to be closed
};

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  virtual bool isOpen() const = 0;
  virtual void close() = 0;
  // Bytes taken in from the driver and not read yet.
  virtual long long waiting() const = 0;
  virtual bool waitingContains(char c) const = 0;
  virtual long long read(char* buffer, long long count) = 0;
  // Hands the bytes to the driver now; the count handed, negative on failure.
  virtual long long write(const char* data, long long count) = 0;
  // Empties what was taken in and the driver's queue of that direction.
  virtual void clearInput() = 0;
  virtual void clearOutput() = 0;
  virtual bool setHardwareFlowControl(bool on) = 0;
  // Sleeps on this line alone until bytes come (`bytesCame` has then run) or `ms` pass:
  // 1 bytes came, 0 the time ran out, -1 the line cannot be waited on (closed, failed).
  virtual int waitForBytes(int ms) = 0;
  // Takes in what the driver holds now, without sleeping and without `bytesCame`.
  virtual void takeWaiting() = 0;
  // How many bytes the tool waits for in all (those taken in count). A line that can sleeps
  // until they are there.
  virtual void setWakeCount(int count) = 0;
};

// Why a line did not open: the port operations' code (-7 cannot open, -13 the line settings
// were refused) and the system's reason.
struct LineOpenFailure {
  int code = 0;
  std::string reason;
  bool heldElsewhere = false;  // another program holds the device (it is locked or exclusive)
};

// Opens `device`; on failure nullptr, and `failure` says why.
std::unique_ptr<SerialLine> OpenSerialPortLine(const std::string& device,
                                               const LineSettings& settings, LineHooks hooks,
                                               LineOpenFailure* failure);
// The same on the plain descriptor (Linux); elsewhere it opens through QSerialPort.
std::unique_ptr<SerialLine> OpenPlainLine(const std::string& device, const LineSettings& settings,
                                          LineHooks hooks, LineOpenFailure* failure);
