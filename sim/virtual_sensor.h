// The virtual sensor: a model of the sensor on the master side of a pseudo-terminal.
// It speaks the sensor's frames on its own thread, so the tool (or a test) opens the
// slave path like any serial port. Plain C++17 and POSIX; no Qt.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// Faults the sensor can be told to show.
enum class Fault {
  None,
  Silent,       // reads requests (they enter the wire log), acts on none, answers nothing: unplugged
  WrongSync,    // answers frames with sync word 0x0055 instead of 0x00AA
  DropReply,    // drops the next reply only, then behaves again
  ShortReply,   // answers with fewer bytes than the reply needs (35 for a frame, 127 for a block)
  Delay,        // answers after faultDelayMs
  StrayBytes,   // puts a few stray bytes in front of every reply
  LongReply,    // appends extra bytes after every reply
  DelayOnce,    // answers the next request after faultDelayMs, then behaves again
  WrongOrder,   // answers frames with an order code other than the request's
  UnackedWrites,  // takes page writes (orders 1 and 3) but sends no answer to them
  LostWrites,   // drops page writes unanswered: the pages keep what they held
};

struct Options {
  std::string scenario = "default";  // identity: see scenarioNames()
  bool paced = true;                 // 19200 baud, 10 bits a byte; false answers at once
  Fault fault = Fault::None;
  int faultDelayMs = 0;
  int procedureMs = 3000;  // how long auto-power and threshold auto-tracking run
  // When set, one line per request is appended to this file: the order code, when the
  // request's first byte came in and when the last byte of the reply before it went out, both
  // in nanoseconds of the system's monotonic clock (the same clock in every process).
  // Timing only: what the sensor answers and when does not change.
  std::string wireTimesFile;
};

// Fault names as the command line spells them ("none", "silent", "wrong-sync", ...).
const char* faultName(Fault fault);
// False (and *fault untouched) for an unknown name.
bool faultFromName(const std::string& name, Fault* fault);

// One request as the sensor received it, for checking the wire in tests.
struct ReceivedFrame {
  uint16_t sync;
  uint16_t order;
  uint16_t sub;
  uint16_t payload[15];
};

// Hardware identity the sensor reports for order code 10 and 7.
struct Identity {
  uint16_t ccdtype = 1;
  uint16_t ccdmaxpixel = 1024;
  uint16_t ccdresolution = 350;
  uint16_t pcbtype = 100;
  uint16_t ccdvirtpixel = 1024;
  uint16_t ccdsubpixel = 1024;
  uint16_t ccdpixB = 1;
  uint16_t ccdpixE = 1024;
  uint16_t softversion = 220;
  uint16_t adcmax = 1023;
  std::string firmwareText = "ORVEX virtual sensor V2.20";  // up to 72 characters
  bool firmwareAsWords = false;  // true: 36 words, one character each (board type 0 form)
};

class VirtualSensor {
 public:
  explicit VirtualSensor(const Options& options = Options());
  ~VirtualSensor();
  VirtualSensor(const VirtualSensor&) = delete;
  VirtualSensor& operator=(const VirtualSensor&) = delete;

  // Opens the pseudo-terminal and starts the sensor thread. False when no pty can be had.
  bool start();
  void stop();
  std::string slavePath() const;  // e.g. /dev/pts/7

  static std::vector<std::string> scenarioNames();
  static bool hasScenario(const std::string& name);  // unknown names run as "default"
  static std::string scenarioDescription(const std::string& name);  // one line, for --help
  static Identity scenarioIdentity(const std::string& name);

  // Thread-safe controls and read-backs for tests and the demo.
  void setFault(Fault fault, int delayMs = 0);
  void setPaced(bool paced);
  void setIdentity(const Identity& identity);  // what orders 7, 10 report; the pages stay
  Identity identity() const;
  // All requests since the last clear (the newest 10000), bytes with a known order code
  // only: anything else is taken for garbage and skipped.
  std::vector<ReceivedFrame> receivedFrames() const;
  void clearReceived();
  void setRamPage(int page, const uint16_t words[15]);
  void ramPage(int page, uint16_t words[15]) const;
  void setEepromPage(int page, const uint16_t words[15]);
  void eepromPage(int page, uint16_t words[15]) const;
  void setObjectFrozen(bool frozen);       // hold the moving object still (repeatable values)
  void setTrackingState(int trkFlag);      // force the procedure reported in raw values
  void thresholdCurve(uint16_t out[256]) const;  // the stored threshold curve, as served
  bool inCalibrationMode() const;
  // Writes raw bytes to the line as they are (for garbage tests).
  void injectBytes(const std::vector<uint8_t>& bytes);
  // How often the sensor has seen its client close the line (half a request held then is
  // dropped), so a test can reopen the port once the sensor has noticed.
  int hangUpsSeen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace sim
