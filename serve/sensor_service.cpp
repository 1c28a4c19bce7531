#include "serve/sensor_service.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/page_map.h"
#include "link/exchange.h"
#include "link/identification.h"
#include "link/port_setup.h"
#include "link/trace.h"
#include "monitor/edge_window.h"
#include "monitor/run_loop.h"
#include "params/start_up.h"
#include "params/transfer.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "publish/mqtt_publisher.h"
#include "publish/sensor_identity.h"
#include "serve/service_log.h"
#include "serve/service_notify.h"
#include "sim/virtual_sensor.h"
#include "state/globals.h"

namespace {

constexpr double kStepGap = 0.1;     // seconds between two requests of the set-up, as the window keeps them
constexpr double kRetrySeconds = 1.0; // between two tries to reach a sensor that is not there
constexpr double kDrainSeconds = 0.1; // values still queued for the broker at the end
constexpr int kFirmwareBytes = 72;

std::string firstLine(const char* text) { return text && *text ? text : "no answer"; }

// The broker password: systemd's credential (LoadCredential=mqtt-password:...) or the
// environment; never a settings file.
std::string brokerPassword() {
  if (const char* dir = std::getenv("CREDENTIALS_DIRECTORY")) {
    std::ifstream in(std::string(dir) + "/mqtt-password");
    std::string line;
    if (in && std::getline(in, line)) return line;
  }
  const char* env = std::getenv("ORVEX_MQTT_PASSWORD");
  return env ? env : "";
}

}  // namespace

SensorService::SensorService(const ServiceOptions& options, std::vector<std::string> given)
    : m_options(options), m_given(std::move(given)) {
  m_wake.setSingleShot(true);
}

SensorService::~SensorService() {
  RemoveRawValuesListener(onRawValues, this);
  stopPublisher();
  if (m_sensor) m_sensor->stop();
}

void SensorService::onRawValues(void* self) {
  auto* s = static_cast<SensorService*>(self);
  ++s->m_sequence;
  s->m_newestAt = Timer();
  // The set point and tolerance travel with every reply: the held first page follows them.
  s->m_pages[0][6] = parameter[9];
  s->m_pages[0][7] = parameter[10];
}

void SensorService::liveValues(regmap::LiveValues* v) const {
  v->measured = Mvalue;
  v->leftEdge = Ledge;
  v->rightEdge = Redge;
  v->edges = edcnt;
  v->micrometres = umValue;
  v->setPoint = parameter[9];
  v->tolerance = parameter[10];
  v->laserPower = dynpow;
  v->analogMax = anaMax;
  v->analogMin = anaMin;
  v->sequence = m_sequence;
  v->ageSeconds = m_newestAt < 0 ? -1.0 : Timer() - m_newestAt;
}

void SensorService::pages(uint16_t out[2][regmap::kPageWords]) const {
  std::memcpy(out, m_pages, sizeof m_pages);
}

WriteOutcome SensorService::writeHolding(int address, const uint16_t* values, int count) {
  if (!m_connected) return WriteOutcome::NotConfirmed;
  if (LinkBusy()) return WriteOutcome::Busy;
  int page = 0, first = 0;
  regmap::HoldingWord(address, &page, &first);
  uint16_t next[2][PNUM];
  std::memcpy(next, m_pages, sizeof next);
  uint16_t changed[2] = {0, 0};
  for (int i = 0; i < count; ++i) {
    next[page][first + i] = values[i];
    changed[page] |= static_cast<uint16_t>(1u << (first + i));
  }
  if (!regmap::KeptByRangeChecks(next, changed, ccdsubpixel, ccdvirtpixel)) {
    LogLine(kLogWarning, "modbus: holding register %d (%d words): out of range, nothing written",
            address, count);
    return WriteOutcome::OutOfRange;
  }
  // The same Send as the window's: both pages to RAM, then both read back and compared.
  const SendResult result = WritePagesVerified(RAM, next);
  if (result != SendResult::Verified) {
    LogLine(kLogWarning, "modbus: holding register %d (%d words) not confirmed: %s", address,
            count, szStatus);
    return WriteOutcome::NotConfirmed;
  }
  for (int p = 0; p < 2; ++p) holdPage(p, next[p]);
  LogLine(kLogNotice, "modbus: holding register %d (%d words) written to RAM and verified",
          address, count);
  return WriteOutcome::Done;
}

WriteOutcome SensorService::writeCoil(int coil, bool on) {
  if (coil == regmap::kRunCoil) {
    if (on != m_runWanted)
      LogLine(kLogNotice, "modbus: polling %s", on ? "started" : "stopped");
    m_runWanted = on;
    if (!on) RequestStop();
    return WriteOutcome::Done;
  }
  if (!on) return WriteOutcome::Done;  // teach acts on a 1 only
  if (!m_connected) return WriteOutcome::NotConfirmed;
  if (LinkBusy()) return WriteOutcome::Busy;
  LinkSequence busy;
  uint16_t words[PNUM];
  if (TeachSetPoint() != 1 || ReadPage(RAM, 0, words) != LinkResult::Ok) {
    LogLine(kLogWarning, "modbus: teach not confirmed by the sensor");
    return WriteOutcome::NotConfirmed;
  }
  holdPage(0, words);
  LogLine(kLogNotice, "modbus: set point taught: %u", m_pages[0][6]);
  return WriteOutcome::Done;
}

void SensorService::setStatus(const std::string& status) { NotifyStatus(status); }

void SensorService::holdPage(int page, const uint16_t* words) {
  std::memcpy(m_pages[page], words, sizeof m_pages[page]);
  pages::PayloadToPage(m_pages[page], page, parameter);
}

template <typename Done>
void SensorService::idle(double seconds, Done done) {
  // Sleeps in the event loop: nothing ticks while nothing happens; the timer ends the wait.
  m_wake.start(static_cast<int>(seconds * 1000));
  while (m_wake.isActive() && !done())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  m_wake.stop();
}

bool SensorService::startModbus() {
  m_modbus.reset();
  if (m_options.modbusPort == 0) return true;
  auto server = std::make_unique<ModbusServer>(this, m_options.modbusWritable);
  std::string error;
  if (!server->listen(m_options.modbusAddress, m_options.modbusPort, &error)) {
    LogLine(kLogError, "modbus: cannot listen on %s:%d: %s", m_options.modbusAddress.c_str(),
            m_options.modbusPort, error.c_str());
    return false;
  }
  LogLine(kLogInfo, "modbus: listening on %s:%d, unit id 1, %s", m_options.modbusAddress.c_str(),
          m_options.modbusPort, m_options.modbusWritable ? "writable" : "read-only");
  m_modbus = std::move(server);
  return true;
}

void SensorService::startPublisher() {
  if (m_publisher || m_options.mqttUrl.empty()) return;
  PublisherConfig config;
  std::string error;
  if (!publish::ParseBrokerUrl(m_options.mqttUrl, &config.url, &error)) {
    LogLine(kLogError, "mqtt: %s", error.c_str());
    return;
  }
  const char* user = std::getenv("ORVEX_MQTT_USER");
  config.user = !m_options.mqttUser.empty() ? m_options.mqttUser : user ? user : "";
  config.password = brokerPassword();
  config.caFile = m_options.mqttCa;
  config.sensorId = m_options.mqttId;
  config.rateHz = m_options.mqttRate;
  auto publisher = std::make_unique<MqttPublisher>();
  if (!publisher->start(config, CurrentSensorIdentity(), &error)) {
    LogLine(kLogError, "mqtt: %s", error.c_str());
    return;
  }
  publisher->attach();
  LogLine(kLogInfo, "mqtt: publishing to %s:%d under %s", config.url.host.c_str(), config.url.port,
          publisher->topic("").c_str());
  m_publisher = std::move(publisher);
}

void SensorService::stopPublisher() {
  if (!m_publisher) return;
  m_publisher->detach();
  m_publisher->stop(kDrainSeconds);
  const PublisherCounts c = m_publisher->counts();
  LogLine(kLogInfo, "mqtt: %lld sent, %lld lost, %lld not sent", c.sent, c.lost, c.queued);
  m_publisher.reset();
}

bool SensorService::openSensor() {
  SetComPortList({m_device});
  com = 1;
  std::string failure;
  if (OpenLine(com) < 0) {
    failure = std::string("cannot open ") + m_device + ": " + szStatus;
  } else {
    // The window's start-up conversation, in its order: line check, hardware information, both
    // RAM pages, the stored threshold curve, firmware text. Modbus writes wait meanwhile
    // (exception 6).
    LinkSequence busy;
    const StartUpReport report = RunStartUp(com);
    const StepOutcome& page0 = report.at(StartStep::FirstPage);
    const StepOutcome& page1 = report.at(StartStep::SecondPage);
    if (!report.lineGood()) {
      failure = "no sensor answers on " + m_device + ": " + report.at(StartStep::LineCheck).failure;
    } else if (!report.identified()) {
      failure = "no hardware information from " + m_device;
    } else if (page0.result != StepResult::Done || page1.result != StepResult::Done) {
      const int page = page0.result != StepResult::Done ? 0 : 1;
      failure = "page " + std::to_string(page) + " of RAM not read from " + m_device + ": " +
                firstLine((page == 0 ? page0 : page1).failure.c_str());
    }
    if (failure.empty()) {
      if (report.done(StartStep::Firmware)) KeepFirmwareText();
      for (int p = 0; p < 2; ++p) holdPage(p, report.pages[p]);
      // A failure that does not keep the sensor from being served is still worth a line.
      for (const StepOutcome& step : report.steps)
        if (step.result != StepResult::NotRun)
          LogLine(step.result == StepResult::Done ? kLogDebug : kLogNotice,
                  "start-up on %s: %s %s%s%s", m_device.c_str(), StartStepName(step.step),
                  step.result == StepResult::Done ? "done" : "failed",
                  step.failure.empty() ? "" : ": ", step.failure.c_str());
    }
  }
  if (LinkAborted()) return false;
  if (!failure.empty()) {
    CloseCom(com);
    if (failure != m_lastFailure) {
      LogLine(kLogWarning, "%s; trying again every %.0f s", failure.c_str(), kRetrySeconds);
      setStatus("waiting for the sensor on " + m_device);
    }
    m_lastFailure = failure;
    return false;
  }
  m_lastFailure.clear();
  const publish::SensorIdentity id = CurrentSensorIdentity();
  LogLine(kLogInfo, "connected to %s: board %u, CCD type %u, resolution %u, firmware %u \"%s\"",
          m_device.c_str(), id.board, id.ccdType, id.ccdResolution, id.firmwareVersion,
          id.firmware.c_str());
  m_connected = true;
  return true;
}

void SensorService::closeSensor() {
  RequestStop();
  ReleaseLine();
  CloseCom(com);
  m_connected = false;
}

void SensorService::terminate() {
  if (m_terminating) return;
  m_terminating = true;
  LogLine(kLogInfo, "stopping");
  NotifyStopping();
  RequestStop();
  AbortLink();  // a wait for a reply ends at once; nothing more is written
}

void SensorService::reload() {
  m_reloadPending = true;
  // Applied between two polling runs, never inside a request being answered.
  RequestStop();
}

void SensorService::applyReload() {
  m_reloadPending = false;
  if (m_options.configFile.empty()) {
    LogLine(kLogNotice, "reload: no configuration file; nothing changes");
    return;
  }
  NotifyReloading();
  ServiceOptions next = m_options;
  std::string error;
  if (!LoadServiceConfig(m_options.configFile, m_given, &next, &error) ||
      !CheckServiceOptions(next, &error)) {
    LogLine(kLogError, "reload: %s; the configuration stays as it was", error.c_str());
    NotifyReady("configuration not reloaded");
    return;
  }
  const ServiceOptions old = m_options;
  m_options = next;
  if (next.modbusAddress != old.modbusAddress || next.modbusPort != old.modbusPort ||
      next.modbusWritable != old.modbusWritable) {
    if (!startModbus()) {
      m_options.modbusAddress = old.modbusAddress;
      m_options.modbusPort = old.modbusPort;
      m_options.modbusWritable = old.modbusWritable;
      startModbus();
    }
  }
  if (next.mqttUrl != old.mqttUrl || next.mqttId != old.mqttId || next.mqttUser != old.mqttUser ||
      next.mqttCa != old.mqttCa || next.mqttRate != old.mqttRate) {
    stopPublisher();
    if (m_connected) startPublisher();
  }
  if (!next.simulate && next.port != old.port) {
    m_device = next.port;
    m_portChanged = true;
  }
  LogLine(kLogNotice, "reload: configuration read again from %s", m_options.configFile.c_str());
  NotifyReady(m_connected ? "polling " + m_device : "waiting for the sensor on " + m_device);
}

int SensorService::run() {
  ResetLink();
  // No window to keep at display pace: every event is handled as it comes, so a Modbus client
  // gets its answer while the sensor's reply is still on the line.
  SetLinkWaitsInEventLoop(true);
  // Nothing is drawn between the pieces of a reply: the driver wakes the service once a reply
  // is whole.
  SetComReadPath(ComReadPath::PlainDescriptor);
  if (m_options.simulate) {
    sim::Options simOptions;
    simOptions.scenario = m_options.scenario;
    m_sensor = std::make_unique<sim::VirtualSensor>(simOptions);
    if (!m_sensor->start()) {
      LogLine(kLogError, "the virtual sensor could not start");
      return 1;
    }
    m_device = m_sensor->slavePath();
  } else {
    m_device = m_options.port;
  }
  if (!m_options.traceFile.empty() && !StartTrace(m_options.traceFile)) {
    LogLine(kLogError, "cannot write the traffic log %s", m_options.traceFile.c_str());
    return 1;
  }
  if (!startModbus()) return 1;
  AddRawValuesListener(onRawValues, this);

  const double watchdog = WatchdogInterval();
  if (watchdog > 0) {
    // Pinged from event handling, which the polling loop keeps alive: a hung loop stops it.
    QObject::connect(&m_watchdog, &QTimer::timeout, [] { NotifyWatchdog(); });
    m_watchdog.start(static_cast<int>(watchdog * 1000 / 2));
  }
  NotifyReady("starting on " + m_device);

  while (!m_terminating) {
    if (m_reloadPending) applyReload();
    if (m_portChanged) {
      m_portChanged = false;
      if (m_connected) {
        LogLine(kLogNotice, "closing the port for %s", m_device.c_str());
        closeSensor();
      }
    }
    if (!m_connected) {
      if (!openSensor()) {
        idle(kRetrySeconds, [this] { return m_terminating || m_reloadPending; });
        continue;
      }
      startPublisher();
    }
    if (!m_runWanted) {
      setStatus("connected to " + m_device + ", polling stopped by Modbus");
      idle(3600.0, [this] { return m_terminating || m_reloadPending || m_runWanted; });
      continue;
    }
    setStatus("polling " + m_device);
    const uint32_t before = m_sequence;
    m_polling = true;
    PushRUN();
    m_polling = false;
    if (m_terminating || m_reloadPending || !m_runWanted) continue;
    // The loop ended by itself: the sensor stopped answering, or the port went away.
    LogLine(kLogWarning, "the sensor on %s stopped answering after %u replies; reconnecting",
            m_device.c_str(), m_sequence - before);
    closeSensor();
  }

  m_modbus.reset();
  stopPublisher();
  if (m_connected) CloseCom(com);
  m_connected = false;
  StopTrace();
  return 0;
}
