// Serial ports, on QSerialPort or on the plain descriptor (serial_line.h). All ports live on the
// user-interface thread, so the receive handler is only ever called from event handling or a
// wait on the port, never between two statements of the code that waits for it.
#include "platform/serial.h"

#include "platform/serial_line.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace {

// A port's line through QSerialPort: every piece of a reply that the driver hands over wakes the
// tool (readyRead), so the window can draw between the pieces of a long reply.
class QtLine : public SerialLine {
 public:
  // The signals' handlers hold what they need themselves: the line may be deleted inside
  // one of them, while the port object lives on until Qt frees it.
  QtLine(std::unique_ptr<QSerialPort> port, const LineHooks& hooks) : m_port(std::move(port)) {
    QSerialPort* s = m_port.get();
    QObject::connect(s, &QSerialPort::readyRead, [came = hooks.bytesCame]() { came(); });
    QObject::connect(s, &QSerialPort::bytesWritten, [s, written = hooks.written](qint64) {
      if (s->bytesToWrite() == 0) written();
    });
    // A device that vanishes (unplugged, pseudo-terminal closed) is reported once.
    QObject::connect(s, &QSerialPort::errorOccurred,
                     [s, gone = hooks.gone](QSerialPort::SerialPortError e) {
                       if (!s->isOpen()) return;
                       if (e == QSerialPort::ResourceError ||
                           ((e == QSerialPort::ReadError || e == QSerialPort::WriteError) &&
                            deviceHungUp(s)))
                         gone();
                     });
  }
  ~QtLine() override {
    m_port->disconnect();
    m_port->close();
    // The object may be in the middle of one of its own signals; let Qt free it later.
    m_port.release()->deleteLater();
  }
  bool isOpen() const override { return m_port->isOpen(); }
  void close() override { m_port->close(); }
  long long waiting() const override { return m_port->bytesAvailable(); }
  bool waitingContains(char c) const override {
    return m_port->peek(std::min<qint64>(m_port->bytesAvailable(), 4096)).contains(c);
  }
  long long read(char* buffer, long long count) override { return m_port->read(buffer, count); }
  long long write(const char* data, long long count) override {
    const qint64 n = m_port->write(data, count);
    if (n >= 0) m_port->flush();  // hand the bytes to the driver now, not at the next event handling
    return n;
  }
  // QSerialPort::clear empties the port's own buffer and the driver's queue of that direction;
  // the driver's queue is flushed even when the port's buffer is empty, since bytes may be
  // waiting there that the port has not taken in yet (the tail of a long reply).
  void clearInput() override { m_port->clear(QSerialPort::Input); }
  void clearOutput() override { m_port->clear(QSerialPort::Output); }
  bool setHardwareFlowControl(bool on) override {
    return m_port->setFlowControl(on ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
  }
  int waitForBytes(int ms) override {
    if (m_port->waitForReadyRead(ms)) return 1;
    return timedOut() ? 0 : -1;
  }
  void takeWaiting() override {
    if (!m_port->waitForReadyRead(0)) timedOut();
  }
  void setWakeCount(int) override {}  // every piece wakes the tool

 private:
  // After a wait that gave nothing: true when only the time ran out (the error is then
  // cleared), false when the port failed or was closed meanwhile.
  bool timedOut() {
    if (!m_port->isOpen() || m_port->error() != QSerialPort::TimeoutError) return false;
    m_port->clearError();
    return true;
  }
  // Whether the device has hung up or failed: a pseudo-terminal whose other end closed, an
  // unplugged adapter. Its descriptor then reports readable for ever while a read gives
  // nothing, which would keep the event loop spinning on it.
  static bool deviceHungUp(QSerialPort* s) {
#ifdef Q_OS_UNIX
    pollfd p{static_cast<int>(s->handle()), POLLIN, 0};
    return p.fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
#else
    (void)s;
    return false;
#endif
  }

  std::unique_ptr<QSerialPort> m_port;
};

struct Port {
  std::unique_ptr<SerialLine> line;
  ComCallbackPtr callback = nullptr;
  void* callbackData = nullptr;
  int eventMask = 0;
  int notifyCount = 1;
  char eventChar = 0;
  bool inCallback = false;
  long long written = 0;
};

std::vector<std::string> g_devices;
std::map<int, Port> g_ports;
std::string g_openFailure;  // the system's reason of the last failed open
bool g_openHeldElsewhere = false;
ComPortSource g_source = nullptr;
std::set<int> g_lost;  // ports closed because their device hung up or failed
void (*g_lostHook)(int port) = nullptr;
ComReadPath g_readPath = ComReadPath::SerialPort;

Port* openPort(int port) {
  auto it = g_ports.find(port);
  if (it == g_ports.end() || !it->second.line || !it->second.line->isOpen()) return nullptr;
  return &it->second;
}

// Closes a port whose device has gone, once, and tells the watcher from the event loop (the
// failure shows in the middle of the port's own read).
void lose(int port) {
  Port* p = openPort(port);
  if (!p) return;
  p->line->close();
  g_lost.insert(port);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [port]() {
        if (g_lostHook) g_lostHook(port);
      },
      Qt::QueuedConnection);
}

// Calls the receive handler with `bits` unless it is running already (or held back).
void callBack(int portNumber, Port* p, int bits) {
  if (bits == 0 || !p->callback || p->inCallback) return;
  p->inCallback = true;
  ComCallbackPtr cb = p->callback;
  void* data = p->callbackData;
  cb(portNumber, bits, data);
  if (Port* again = openPort(portNumber)) again->inCallback = false;
}

void deliver(int portNumber) {
  Port* p = openPort(portNumber);
  if (!p || !p->callback || p->inCallback) return;
  int bits = 0;
  const long long waiting = p->line->waiting();
  if ((p->eventMask & LWRS_RXFLAG) && waiting >= p->notifyCount) bits |= LWRS_RXFLAG;
  if ((p->eventMask & LWRS_RECEIVE) && waiting > 0 && p->line->waitingContains(p->eventChar))
    bits |= LWRS_RECEIVE;
  callBack(portNumber, p, bits);
}

}  // namespace

std::unique_ptr<SerialLine> OpenSerialPortLine(const std::string& device,
                                               const LineSettings& settings, LineHooks hooks,
                                               LineOpenFailure* failure) {
  auto s = std::make_unique<QSerialPort>();
  s->setPortName(QString::fromStdString(device));
  if (!s->open(QIODevice::ReadWrite)) {
    const auto error = s->error();
    failure->reason = s->errorString().toStdString();
    switch (error) {
      case QSerialPort::DeviceNotFoundError:
      case QSerialPort::PermissionError:
      case QSerialPort::OpenError:
        failure->code = -7;
        break;
      default:
        failure->code = -1;
    }
    return nullptr;
  }
  const bool ok =
      s->setBaudRate(static_cast<qint32>(settings.baudRate)) &&
      s->setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits)) &&
      s->setParity(QSerialPort::NoParity) &&
      s->setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
      s->setFlowControl(QSerialPort::NoFlowControl);
  if (!ok) {
    failure->code = -13;
    failure->reason = s->errorString().toStdString();
    return nullptr;
  }
  return std::make_unique<QtLine>(std::move(s), hooks);
}

void SetComPortList(const std::vector<std::string>& devices) { g_devices = devices; }
std::vector<std::string> ComPortList() { return g_devices; }

std::string ComOpenFailureReason() { return g_openFailure; }
bool ComOpenHeldElsewhere() { return g_openHeldElsewhere; }

int AddComPort(const std::string& device) {
  const auto it = std::find(g_devices.begin(), g_devices.end(), device);
  if (it != g_devices.end()) return static_cast<int>(it - g_devices.begin()) + 1;
  g_devices.push_back(device);
  return static_cast<int>(g_devices.size());
}

void SetComPortSource(ComPortSource source) { g_source = source; }

namespace {

// Listing the machine's ports walks the whole tty device tree: 30-40 ms of processor time on a
// machine with many consoles, more than a running loop's whole exchange on the line takes in
// several seconds, and the port watch asks once a second. While the device folders are
// unchanged the last list is still true: a device node that comes or goes changes /dev, and
// the by-id link that udev makes once it knows an adapter's serial number changes
// /dev/serial/by-id. The list is taken afresh at least once a minute all the same, in case a
// folder's time stamp did not move.
struct Listing {
  std::vector<ComPortInfo> ports;
  std::string stamp;  // of the device folders when the list was taken
  QElapsedTimer age;
};
Listing g_listing;
constexpr qint64 kListingMaxAgeMs = 60000;

std::string deviceFolderStamp() {
  std::string stamp;
#ifdef Q_OS_LINUX
  for (const char* folder : {"/dev", "/dev/serial/by-id"}) {
    struct stat st {};
    if (::stat(folder, &st) != 0) {
      stamp += "-;";
      continue;
    }
    stamp += std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ";";
  }
#endif
  return stamp;  // empty where no stamp is known: the list is always taken afresh
}

std::vector<ComPortInfo> machinePorts() {
  const std::string stamp = deviceFolderStamp();
  if (!stamp.empty() && stamp == g_listing.stamp && g_listing.age.isValid() &&
      g_listing.age.elapsed() < kListingMaxAgeMs)
    return g_listing.ports;
  std::vector<ComPortInfo> found;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    found.push_back({info.systemLocation().toStdString(), info.description().toStdString(),
                     info.manufacturer().toStdString(), info.serialNumber().toStdString()});
  g_listing.ports = found;
  g_listing.stamp = stamp;
  g_listing.age.start();
  return found;
}

}  // namespace

std::vector<ComPortInfo> EnumerateComPortInfo() {
  std::vector<ComPortInfo> found = g_source ? g_source() : machinePorts();
  std::sort(found.begin(), found.end(),
            [](const ComPortInfo& a, const ComPortInfo& b) { return a.device < b.device; });
  return found;
}

std::vector<std::string> EnumerateComPorts() {
  std::vector<std::string> names;
  for (const ComPortInfo& info : EnumerateComPortInfo()) names.push_back(info.device);
  return names;
}

void SetComReadPath(ComReadPath path) { g_readPath = path; }

int OpenComConfig(int port, const char* /*deviceName*/, long baudRate, int /*parity*/,
                  int dataBits, int stopBits, int /*inputQueueSize*/, int /*outputQueueSize*/) {
  if (port < 1 || port > static_cast<int>(g_devices.size())) return -2;
  CloseCom(port);
  g_openFailure.clear();
  g_openHeldElsewhere = false;
  LineHooks hooks;
  hooks.bytesCame = [port]() { deliver(port); };
  hooks.written = [port]() {
    if (Port* p = openPort(port); p && (p->eventMask & LWRS_TXEMPTY))
      callBack(port, p, LWRS_TXEMPTY);
  };
  hooks.gone = [port]() { lose(port); };
  const LineSettings settings{baudRate, dataBits, stopBits};
  LineOpenFailure failure;
  const std::string& device = g_devices[port - 1];
  std::unique_ptr<SerialLine> line =
      g_readPath == ComReadPath::PlainDescriptor
          ? OpenPlainLine(device, settings, std::move(hooks), &failure)
          : OpenSerialPortLine(device, settings, std::move(hooks), &failure);
  if (!line) {
    g_openFailure = failure.reason;
    g_openHeldElsewhere = failure.heldElsewhere;
    return failure.code;
  }
  g_ports[port].line = std::move(line);
  g_lost.erase(port);
  return 0;
}

int CloseCom(int port) {
  auto it = g_ports.find(port);
  if (it == g_ports.end()) return -3;
  std::unique_ptr<SerialLine> line = std::move(it->second.line);
  g_ports.erase(it);
  return 0;
}

int SetComTime(int port, double /*timeoutSeconds*/) { return openPort(port) ? 0 : -3; }
int SetCTSMode(int port, int mode) {
  Port* p = openPort(port);
  if (!p) return -3;
  p->line->setHardwareFlowControl(mode != 0);
  return 0;
}

// The live loops flush both queues twice a cycle, mostly when they are already empty.
int FlushInQ(int port) {
  Port* p = openPort(port);
  if (!p) return -3;
  p->line->clearInput();
  return 0;
}

int FlushOutQ(int port) {
  Port* p = openPort(port);
  if (!p) return -3;
  p->line->clearOutput();
  return 0;
}

int ComWrt(int port, const char* buffer, int count) {
  Port* p = openPort(port);
  if (!p) return -3;
  const long long n = p->line->write(buffer, count);
  if (n < 0) return -4;
  if (Port* again = openPort(port)) again->written += n;
  return static_cast<int>(n);
}

int ComRd(int port, char* buffer, int count) {
  Port* p = openPort(port);
  if (!p || count <= 0) return p ? 0 : -3;
  const long long n = p->line->read(buffer, count);
  return n < 0 ? -4 : static_cast<int>(n);
}

int WaitForComInput(int port, double seconds) {
  Port* p = openPort(port);
  if (!p) return -3;
  const int ms = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0 + 0.5);
  const int r = p->line->waitForBytes(ms);
  return r < 0 ? -4 : r;
}

int ComReadWaiting(int port) {
  Port* p = openPort(port);
  if (!p) return -3;
  // The receive handler is held back: the caller takes the bytes itself.
  const bool wasInCallback = p->inCallback;
  p->inCallback = true;
  p->line->takeWaiting();
  Port* again = openPort(port);  // a hang-up found meanwhile closes it
  if (!again) return -3;
  again->inCallback = wasInCallback;
  return static_cast<int>(again->line->waiting());
}

int GetInQLen(int port) {
  Port* p = openPort(port);
  return p ? static_cast<int>(p->line->waiting()) : -3;
}

int InstallComCallback(int port, int eventMask, int notifyCount, int eventCharacter,
                       ComCallbackPtr callback, void* callbackData) {
  Port* p = openPort(port);
  if (!p) return -3;
  p->eventMask = callback ? eventMask : 0;
  p->callback = eventMask ? callback : nullptr;
  p->callbackData = callbackData;
  p->notifyCount = std::max(1, notifyCount);
  p->eventChar = static_cast<char>(eventCharacter);
  return 0;
}

int ExpectComBytes(int port, int count) {
  Port* p = openPort(port);
  if (!p) return -3;
  p->line->setWakeCount(std::max(1, count));
  return 0;
}

long long ComBytesWritten(int port) {
  Port* p = openPort(port);
  return p ? p->written : -3;
}

bool ComPortLost(int port) { return g_lost.count(port) > 0; }

void SetComLostHook(void (*hook)(int port)) { g_lostHook = hook; }

bool ComDeviceExists(const std::string& device) {
  return QFileInfo::exists(QString::fromStdString(device));
}
