// The Modbus TCP server of the service, on libmodbus and the event loop. Each client is a
// non-blocking socket watched by a QSocketNotifier; a request is taken once its whole frame
// has come, whatever pieces it came in. Reads are answered at once from a RegisterSource.
// A write is kept and answered later, from the event loop, once the source has carried it to
// the sensor and read it back; an answer for a client that hung up meanwhile is dropped.
// Never answers from inside a socket's handler while the sensor is being waited for.
#pragma once
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/register_map.h"

class QSocketNotifier;

// What a write to the sensor came to.
enum class WriteOutcome {
  Done,          // the sensor holds the value (read back) or took the command
  OutOfRange,    // refused before anything reached the line (exception 3)
  NotConfirmed,  // the sensor is not there, did not answer or holds another value (exception 4)
  Busy,          // another exchange with the sensor is under way (exception 6)
};

class RegisterSource {
 public:
  virtual ~RegisterSource() = default;
  virtual void liveValues(regmap::LiveValues* out) const = 0;
  virtual bool runWanted() const = 0;
  // Both RAM pages as the sensor last confirmed them.
  virtual void pages(uint16_t out[2][regmap::kPageWords]) const = 0;
  // Writes `count` words from holding register `address` on: range-checked, sent with
  // read-back. Addresses are known to lie on one page. Handles events while it waits.
  virtual WriteOutcome writeHolding(int address, const uint16_t* values, int count) = 0;
  virtual WriteOutcome writeCoil(int coil, bool on) = 0;
};

struct ModbusLimits {
  int unit = 1;              // answered besides 0 and 255; any other id gets exception 0x0B
  int maxClients = 16;       // one more is accepted and closed at once
  double idleSeconds = 60.0; // a client without a request for this long is closed
  double staleAfter = 1.0;   // seconds after which the newest value is no longer current
};

// A log line of the server: a journal priority (3 error, 4 warning, 5 notice, 6 info) and text.
using ModbusLog = void (*)(int priority, const std::string& text);

class ModbusServer : public QObject {
 public:
  ModbusServer(RegisterSource* source, bool writable, const ModbusLimits& limits, ModbusLog log);
  ~ModbusServer() override;

  // Listens on `host`:`port`: an IPv4 or IPv6 literal, or a name resolved now and bound on
  // every address it resolves to. False with the reason in `error`, nothing left bound.
  // `bound` names each address bound ("127.0.0.1:1502", "[::1]:1502").
  bool listen(const std::string& host, int port, std::vector<std::string>* bound,
              std::string* error);
  int clients() const { return static_cast<int>(m_clients.size()); }
  long long refused() const { return m_refusedTotal; }
  // Whether a write is being carried to the sensor now.
  bool writing() const { return m_pending.clientId != 0; }

 private:
  struct Client;
  struct Pending {
    uint64_t clientId = 0;
    std::vector<uint8_t> frame;
  };
  void acceptOn(int listenFd);
  void readFrom(uint64_t id);
  // Takes every whole frame in the client's buffer; false when the client was closed.
  bool takeFrames(Client& c);
  void handle(Client& c, const uint8_t* frame, int length);
  void performWrite();
  void closeClient(uint64_t id, const char* why);
  void sweepIdle();
  void answerRead(Client& c, const uint8_t* frame, int length);
  bool reply(Client& c, const uint8_t* frame, int length);
  bool replyException(Client& c, const uint8_t* frame, int code);
  void logRefused();
  void reapHungUp();

  RegisterSource* m_source;
  bool m_writable;
  ModbusLimits m_limits;
  ModbusLog m_log;
  struct Context;
  std::unique_ptr<Context> m_ctx;
  std::vector<std::pair<int, QSocketNotifier*>> m_listeners;
  std::map<uint64_t, std::unique_ptr<Client>> m_clients;
  uint64_t m_nextId = 1;
  Pending m_pending;
  QTimer m_idle;
  QTimer m_reopenAccept;  // accepting again after the process ran out of descriptors
  long long m_refusedTotal = 0;
  long long m_refusedUnlogged = 0;
  double m_refusedLoggedAt = -1e9;
  long long m_closesUnlogged = 0;   // clients closed for junk or idleness since the last line
  double m_closeLoggedAt = -1e9;
};
