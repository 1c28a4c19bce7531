// Serial ports on QSerialPort. All ports live on the user-interface thread, so the receive
// handler is only ever called from event handling or a wait on the port (readyRead), never
// between two statements of the code that waits for it.
#include "platform/serial.h"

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

struct Port {
  std::unique_ptr<QSerialPort> serial;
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
ComPortSource g_source = nullptr;
std::set<int> g_lost;  // ports closed because their device hung up or failed
void (*g_lostHook)(int port) = nullptr;

// Whether the device behind an open port has hung up or failed: a pseudo-terminal whose other
// end closed, an unplugged adapter. Its descriptor then reports readable for ever while a
// read gives nothing, which would keep the event loop spinning on it.
bool deviceHungUp(QSerialPort* s) {
#ifdef Q_OS_UNIX
  pollfd p{static_cast<int>(s->handle()), POLLIN, 0};
  return p.fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
#else
  (void)s;
  return false;
#endif
}

// Closes a port whose device has gone, once, and tells the watcher from the event loop (the
// error arrives in the middle of the port's own read).
void lose(int port) {
  auto it = g_ports.find(port);
  if (it == g_ports.end() || !it->second.serial || !it->second.serial->isOpen()) return;
  it->second.serial->close();
  g_lost.insert(port);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [port]() {
        if (g_lostHook) g_lostHook(port);
      },
      Qt::QueuedConnection);
}

Port* openPort(int port) {
  auto it = g_ports.find(port);
  if (it == g_ports.end() || !it->second.serial || !it->second.serial->isOpen()) return nullptr;
  return &it->second;
}

void deliver(int portNumber) {
  Port* p = openPort(portNumber);
  if (!p || !p->callback || p->inCallback) return;
  int bits = 0;
  const qint64 waiting = p->serial->bytesAvailable();
  if ((p->eventMask & LWRS_RXFLAG) && waiting >= p->notifyCount) bits |= LWRS_RXFLAG;
  if ((p->eventMask & LWRS_RECEIVE) && waiting > 0 &&
      p->serial->peek(std::min<qint64>(waiting, 4096)).contains(p->eventChar))
    bits |= LWRS_RECEIVE;
  if (bits == 0) return;
  p->inCallback = true;
  ComCallbackPtr cb = p->callback;
  void* data = p->callbackData;
  cb(portNumber, bits, data);
  if (Port* again = openPort(portNumber)) again->inCallback = false;
}

}  // namespace

void SetComPortList(const std::vector<std::string>& devices) { g_devices = devices; }
std::vector<std::string> ComPortList() { return g_devices; }

std::string ComOpenFailureReason() { return g_openFailure; }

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

int OpenComConfig(int port, const char* /*deviceName*/, long baudRate, int /*parity*/,
                  int dataBits, int stopBits, int /*inputQueueSize*/, int /*outputQueueSize*/) {
  if (port < 1 || port > static_cast<int>(g_devices.size())) return -2;
  CloseCom(port);
  Port& p = g_ports[port];
  p = Port();
  p.serial = std::make_unique<QSerialPort>();
  QSerialPort* s = p.serial.get();
  s->setPortName(QString::fromStdString(g_devices[port - 1]));
  g_openFailure.clear();
  if (!s->open(QIODevice::ReadWrite)) {
    const auto error = s->error();
    g_openFailure = s->errorString().toStdString();
    g_ports.erase(port);
    switch (error) {
      case QSerialPort::DeviceNotFoundError:
      case QSerialPort::PermissionError:
      case QSerialPort::OpenError:
        return -7;
      default:
        return -1;
    }
  }
  const bool ok = s->setBaudRate(static_cast<qint32>(baudRate)) &&
                  s->setDataBits(static_cast<QSerialPort::DataBits>(dataBits)) &&
                  s->setParity(QSerialPort::NoParity) &&
                  s->setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
                  s->setFlowControl(QSerialPort::NoFlowControl);
  if (!ok) {
    g_ports.erase(port);
    return -13;
  }
  QObject::connect(s, &QSerialPort::readyRead, [port]() { deliver(port); });
  QObject::connect(s, &QSerialPort::bytesWritten, [port](qint64) {
    Port* p = openPort(port);
    if (p && p->callback && (p->eventMask & LWRS_TXEMPTY) && p->serial->bytesToWrite() == 0 &&
        !p->inCallback) {
      p->inCallback = true;
      p->callback(port, LWRS_TXEMPTY, p->callbackData);
      if (Port* again = openPort(port)) again->inCallback = false;
    }
  });
  // A device that vanishes (unplugged, pseudo-terminal closed) is closed once; later requests
  // then write to a closed port and end with their timeout text, and the watcher is told.
  QObject::connect(s, &QSerialPort::errorOccurred, [port](QSerialPort::SerialPortError e) {
    Port* p = openPort(port);
    if (!p) return;
    if (e == QSerialPort::ResourceError ||
        ((e == QSerialPort::ReadError || e == QSerialPort::WriteError) &&
         deviceHungUp(p->serial.get())))
      lose(port);
  });
  g_lost.erase(port);
  return 0;
}

int CloseCom(int port) {
  auto it = g_ports.find(port);
  if (it == g_ports.end()) return -3;
  if (it->second.serial) {
    it->second.serial->disconnect();
    it->second.serial->close();
    // The object may be in the middle of one of its own signals; let Qt free it later.
    it->second.serial.release()->deleteLater();
  }
  g_ports.erase(it);
  return 0;
}

int SetComTime(int port, double /*timeoutSeconds*/) { return openPort(port) ? 0 : -3; }
int SetCTSMode(int port, int mode) {
  Port* p = openPort(port);
  if (!p) return -3;
  p->serial->setFlowControl(mode ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
  return 0;
}

// The live loops flush both queues twice a cycle, mostly when they are already empty.
// QSerialPort::clear empties the port's own buffer and the driver's queue of that direction;
// the driver's queue is flushed even when the port's buffer is empty, since bytes may be
// waiting there that the port has not taken in yet (the tail of a long reply).
int FlushInQ(int port) {
  Port* p = openPort(port);
  if (!p) return -3;
  p->serial->clear(QSerialPort::Input);
  return 0;
}

int FlushOutQ(int port) {
  Port* p = openPort(port);
  if (!p) return -3;
  p->serial->clear(QSerialPort::Output);
  return 0;
}

int ComWrt(int port, const char* buffer, int count) {
  Port* p = openPort(port);
  if (!p) return -3;
  const qint64 n = p->serial->write(buffer, count);
  if (n < 0) return -4;
  p->written += n;
  p->serial->flush();  // hand the bytes to the driver now, not at the next event handling
  return static_cast<int>(n);
}

int ComRd(int port, char* buffer, int count) {
  Port* p = openPort(port);
  if (!p || count <= 0) return p ? 0 : -3;
  const qint64 n = p->serial->read(buffer, count);
  return n < 0 ? -4 : static_cast<int>(n);
}

int WaitForComInput(int port, double seconds) {
  Port* p = openPort(port);
  if (!p) return -3;
  const int ms = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0 + 0.5);
  if (p->serial->waitForReadyRead(ms)) return 1;
  Port* again = openPort(port);  // an error may have closed it meanwhile
  if (!again || again->serial->error() != QSerialPort::TimeoutError) return -4;
  again->serial->clearError();
  return 0;
}

int ComReadWaiting(int port) {
  Port* p = openPort(port);
  if (!p) return -3;
  // The receive handler is held back: the caller takes the bytes itself.
  const bool wasInCallback = p->inCallback;
  p->inCallback = true;
  if (!p->serial->waitForReadyRead(0)) {
    if (Port* again = openPort(port); again && again->serial->error() == QSerialPort::TimeoutError)
      again->serial->clearError();
  }
  Port* again = openPort(port);  // a hang-up found meanwhile closes it
  if (!again) return -3;
  again->inCallback = wasInCallback;
  return static_cast<int>(again->serial->bytesAvailable());
}

int GetInQLen(int port) {
  Port* p = openPort(port);
  return p ? static_cast<int>(p->serial->bytesAvailable()) : -3;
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

long long ComBytesWritten(int port) {
  Port* p = openPort(port);
  return p ? p->written : -3;
}

bool ComPortLost(int port) { return g_lost.count(port) > 0; }

void SetComLostHook(void (*hook)(int port)) { g_lostHook = hook; }

bool ComDeviceExists(const std::string& device) {
  return QFileInfo::exists(QString::fromStdString(device));
}
