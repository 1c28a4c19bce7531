#include "modbus/modbus_server.h"

#include <QEvent>
#include <QUrl>
#include <algorithm>
#include <vector>

namespace {

uint16_t word(const QByteArray& d, int at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(d[at]) << 8) | static_cast<uint8_t>(d[at + 1]));
}

void putWord(QByteArray* d, uint16_t v) {
  d->append(static_cast<char>(v >> 8));
  d->append(static_cast<char>(v & 0xFF));
}

QModbusResponse exception(const QModbusPdu& request, QModbusPdu::ExceptionCode code) {
  return QModbusExceptionResponse(request.functionCode(), code);
}

bool isWrite(QModbusPdu::FunctionCode f) {
  switch (f) {
    case QModbusPdu::WriteSingleCoil:
    case QModbusPdu::WriteSingleRegister:
    case QModbusPdu::WriteMultipleCoils:
    case QModbusPdu::WriteMultipleRegisters:
    case QModbusPdu::MaskWriteRegister:
    case QModbusPdu::ReadWriteMultipleRegisters:
      return true;
    default:
      return false;
  }
}

QModbusPdu::ExceptionCode codeOf(WriteOutcome o) {
  switch (o) {
    case WriteOutcome::OutOfRange: return QModbusPdu::IllegalDataValue;
    case WriteOutcome::Busy: return QModbusPdu::ServerDeviceBusy;
    default: return QModbusPdu::ServerDeviceFailure;
  }
}

}  // namespace

// Sees each client as it connects, before the server reads from it.
class ModbusServer::Observer : public QModbusTcpConnectionObserver {
 public:
  explicit Observer(ModbusServer* server) : m_server(server) {}
  bool acceptNewConnection(QTcpSocket* client) override {
    m_server->accepted(client);
    return true;
  }

 private:
  ModbusServer* m_server;
};

ModbusServer::ModbusServer(RegisterSource* source, bool writable)
    : m_source(source), m_writable(writable) {
  setServerAddress(1);
  installConnectionObserver(new Observer(this));
  connect(this, &QModbusTcpServer::modbusClientDisconnected, this,
          [this](QTcpSocket*) { m_clients = std::max(0, m_clients - 1); });
}

ModbusServer::~ModbusServer() { disconnectDevice(); }

bool ModbusServer::listen(const std::string& address, int port, std::string* error) {
  setConnectionParameter(QModbusDevice::NetworkAddressParameter, QString::fromStdString(address));
  setConnectionParameter(QModbusDevice::NetworkPortParameter, port);
  if (connectDevice() && state() == QModbusDevice::ConnectedState) return true;
  *error = errorString().toStdString();
  if (error->empty()) *error = "cannot listen";
  return false;
}

void ModbusServer::accepted(QTcpSocket* socket) {
  ++m_clients;
  // Runs before the server's own handler of the same signal: the client being answered.
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] { m_answering = socket; });
  socket->installEventFilter(this);
  // The server connects its own handler once this returns; one connected after it hands the
  // answer to the network at once. Otherwise it would wait for the next event handling, which
  // the polling loop keeps for a reply's first bytes (up to 40 ms later).
  QPointer<QTcpSocket> guarded(socket);
  QMetaObject::invokeMethod(
      this,
      [guarded] {
        if (guarded) connect(guarded.data(), &QTcpSocket::readyRead, guarded.data(), [guarded] {
          if (guarded) guarded->flush();
        });
      },
      Qt::QueuedConnection);
}

bool ModbusServer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::DeferredDelete && watched == m_writing.data()) {
    m_freeAfterWrite = true;
    return true;  // freed once the write's answer has been dealt with
  }
  return QModbusTcpServer::eventFilter(watched, event);
}

QModbusResponse ModbusServer::processRequest(const QModbusPdu& request) {
  const QModbusPdu::FunctionCode f = request.functionCode();
  switch (f) {
    case QModbusPdu::ReadCoils:
    case QModbusPdu::ReadDiscreteInputs:
      return readBits(request);
    case QModbusPdu::ReadHoldingRegisters:
    case QModbusPdu::ReadInputRegisters:
      return readRegisters(request);
    default:
      break;
  }
  // Modbus has no login: writing to the sensor over the network is the user's explicit choice.
  if (!isWrite(f) || !m_writable || f == QModbusPdu::MaskWriteRegister ||
      f == QModbusPdu::ReadWriteMultipleRegisters)
    return exception(request, QModbusPdu::IllegalFunction);
  m_writing = m_answering;
  m_freeAfterWrite = false;
  const QModbusResponse response = write(request);
  QTcpSocket* client = m_writing.data();
  m_writing.clear();
  if (m_freeAfterWrite && client) client->deleteLater();
  return response;
}

QModbusResponse ModbusServer::readBits(const QModbusPdu& request) {
  const QByteArray d = request.data();
  if (d.size() != 4) return exception(request, QModbusPdu::IllegalDataValue);
  const int first = word(d, 0), count = word(d, 2);
  if (count < 1 || count > 2000) return exception(request, QModbusPdu::IllegalDataValue);
  bool bits[3] = {};
  int size = 0;
  if (request.functionCode() == QModbusPdu::ReadCoils) {
    bits[regmap::kRunCoil] = m_source->runWanted();
    bits[regmap::kTeachCoil] = false;  // a command: reads as 0
    size = regmap::kCoils;
  } else {
    regmap::LiveValues v;
    m_source->liveValues(&v);
    bits[regmap::kConnected] = m_source->connected();
    bits[regmap::kInToleranceBit] = v.sequence > 0 && regmap::InTolerance(v);
    bits[regmap::kLoopRunning] = m_source->loopRunning();
    size = regmap::kDiscreteInputs;
  }
  if (first + count > size) return exception(request, QModbusPdu::IllegalDataAddress);
  QByteArray out;
  const int bytes = (count + 7) / 8;
  out.append(static_cast<char>(bytes));
  for (int b = 0; b < bytes; ++b) {
    uint8_t packed = 0;
    for (int i = 0; i < 8 && b * 8 + i < count; ++i)
      if (bits[first + b * 8 + i]) packed |= static_cast<uint8_t>(1u << i);
    out.append(static_cast<char>(packed));
  }
  return QModbusResponse(request.functionCode(), out);
}

QModbusResponse ModbusServer::readRegisters(const QModbusPdu& request) {
  const QByteArray d = request.data();
  if (d.size() != 4) return exception(request, QModbusPdu::IllegalDataValue);
  const int first = word(d, 0), count = word(d, 2);
  if (count < 1 || count > 125) return exception(request, QModbusPdu::IllegalDataValue);
  std::vector<uint16_t> values(count);
  if (request.functionCode() == QModbusPdu::ReadInputRegisters) {
    if (first + count > regmap::kInputRegisters)
      return exception(request, QModbusPdu::IllegalDataAddress);
    regmap::LiveValues v;
    m_source->liveValues(&v);
    uint16_t regs[regmap::kInputRegisters];
    regmap::InputRegisters(v, regs);
    std::copy(regs + first, regs + first + count, values.begin());
  } else {
    int page = 0, k = 0, lastPage = 0, lastK = 0;
    if (!regmap::HoldingWord(first, &page, &k) ||
        !regmap::HoldingWord(first + count - 1, &lastPage, &lastK) || lastPage != page)
      return exception(request, QModbusPdu::IllegalDataAddress);
    uint16_t pages[2][regmap::kPageWords];
    m_source->pages(pages);
    std::copy(pages[page] + k, pages[page] + k + count, values.begin());
  }
  QByteArray out;
  out.append(static_cast<char>(count * 2));
  for (uint16_t v : values) putWord(&out, v);
  return QModbusResponse(request.functionCode(), out);
}

QModbusResponse ModbusServer::write(const QModbusPdu& request) {
  const QByteArray d = request.data();
  const QModbusPdu::FunctionCode f = request.functionCode();
  if (d.size() < 4) return exception(request, QModbusPdu::IllegalDataValue);
  const int first = word(d, 0);
  if (f == QModbusPdu::WriteSingleCoil || f == QModbusPdu::WriteMultipleCoils) {
    std::vector<bool> bits;
    if (f == QModbusPdu::WriteSingleCoil) {
      const uint16_t v = word(d, 2);
      if (d.size() != 4 || (v != 0xFF00 && v != 0x0000))
        return exception(request, QModbusPdu::IllegalDataValue);
      bits.push_back(v == 0xFF00);
    } else {
      const int count = word(d, 2);
      if (d.size() < 5 || count < 1 || count > 1968 ||
          static_cast<uint8_t>(d[4]) != (count + 7) / 8 || d.size() != 5 + (count + 7) / 8)
        return exception(request, QModbusPdu::IllegalDataValue);
      for (int i = 0; i < count; ++i)
        bits.push_back((static_cast<uint8_t>(d[5 + i / 8]) >> (i % 8)) & 1);
    }
    if (first + static_cast<int>(bits.size()) > regmap::kCoils)
      return exception(request, QModbusPdu::IllegalDataAddress);
    for (size_t i = 0; i < bits.size(); ++i) {
      const WriteOutcome o = m_source->writeCoil(first + static_cast<int>(i), bits[i]);
      if (o != WriteOutcome::Done) return exception(request, codeOf(o));
    }
    return QModbusResponse(f, d.left(4));
  }

  std::vector<uint16_t> values;
  if (f == QModbusPdu::WriteSingleRegister) {
    if (d.size() != 4) return exception(request, QModbusPdu::IllegalDataValue);
    values.push_back(word(d, 2));
  } else {
    const int count = word(d, 2);
    if (d.size() < 5 || count < 1 || count > 123 || static_cast<uint8_t>(d[4]) != count * 2 ||
        d.size() != 5 + count * 2)
      return exception(request, QModbusPdu::IllegalDataValue);
    for (int i = 0; i < count; ++i) values.push_back(word(d, 5 + 2 * i));
  }
  int page = 0, k = 0, lastPage = 0, lastK = 0;
  const int last = first + static_cast<int>(values.size()) - 1;
  if (!regmap::HoldingWord(first, &page, &k) || !regmap::HoldingWord(last, &lastPage, &lastK) ||
      lastPage != page)
    return exception(request, QModbusPdu::IllegalDataAddress);
  const WriteOutcome o = m_source->writeHolding(first, values.data(), static_cast<int>(values.size()));
  if (o != WriteOutcome::Done) return exception(request, codeOf(o));
  return QModbusResponse(f, d.left(4));
}
