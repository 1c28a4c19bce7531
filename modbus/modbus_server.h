// The Modbus TCP server of the service (unit id 1), on QModbusTcpServer. It answers every
// request itself from a RegisterSource: reads from the values the service holds, writes
// (holding registers and coils) only when writing was allowed at the start, through the
// source, which carries them to the sensor before the answer goes out.
#pragma once
#include <QModbusTcpServer>
#include <QPointer>
#include <QTcpSocket>
#include <cstdint>
#include <string>

#include "modbus/register_map.h"

// What a write to the sensor came to.
enum class WriteOutcome {
  Done,          // the sensor holds the value (read back) or took the command
  OutOfRange,    // refused before anything reached the line (exception 3)
  NotConfirmed,  // the sensor did not answer or holds another value (exception 4)
  Busy,          // another write is still on its way to the sensor (exception 6)
};

class RegisterSource {
 public:
  virtual ~RegisterSource() = default;
  virtual void liveValues(regmap::LiveValues* out) const = 0;
  virtual bool connected() const = 0;
  virtual bool loopRunning() const = 0;
  virtual bool runWanted() const = 0;
  // Both RAM pages as last read from the sensor (or written and verified).
  virtual void pages(uint16_t out[2][regmap::kPageWords]) const = 0;
  // Writes `count` words from holding register `address` on: range-checked, sent with
  // read-back. Addresses are known to lie on one page.
  virtual WriteOutcome writeHolding(int address, const uint16_t* values, int count) = 0;
  virtual WriteOutcome writeCoil(int coil, bool on) = 0;
};

class ModbusServer : public QModbusTcpServer {
 public:
  ModbusServer(RegisterSource* source, bool writable);
  ~ModbusServer() override;

  // Listens on `address`:`port`; false with Qt's reason in `error`.
  bool listen(const std::string& address, int port, std::string* error);
  int clients() const { return m_clients; }

 protected:
  QModbusResponse processRequest(const QModbusPdu& request) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Observer;
  QModbusResponse readBits(const QModbusPdu& request);
  QModbusResponse readRegisters(const QModbusPdu& request);
  QModbusResponse write(const QModbusPdu& request);
  void accepted(QTcpSocket* socket);

  RegisterSource* m_source;
  bool m_writable;
  int m_clients = 0;
  // The client whose request is being answered. While a write waits for the sensor, events
  // are handled; the server frees a client that hangs up meanwhile only once the answer has
  // been dealt with, since its request handling is still on the stack.
  QPointer<QTcpSocket> m_answering;
  QPointer<QTcpSocket> m_writing;
  bool m_freeAfterWrite = false;
};
