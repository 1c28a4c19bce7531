#include "serve/sensor_service.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/page_map.h"
#include "link/exchange.h"
#include "link/port_setup.h"
#include "link/trace.h"
#include "monitor/edge_window.h"
#include "monitor/run_loop.h"
#include "params/start_up.h"
#include "params/transfer.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "publish/broker_config.h"
#include "publish/mqtt_publisher.h"
#include "core/spc_shifts.h"
#include "history/baseline_table.h"
#include "history/store_target.h"
#include "publish/sensor_identity.h"
#include "serve/service_log.h"
#include "serve/service_notify.h"
#include "sim/virtual_sensor.h"
#include "state/globals.h"

namespace {

constexpr double kRetrySeconds = 1.0; // between two tries to reach a sensor that is not there
constexpr double kDrainSeconds = 0.1; // values still queued for the broker at the end
constexpr int kStatusRefreshMs = 10000; // STATUS= tells the history's counts this fresh
constexpr int kChartCheckMs = 5000;     // a silent line's last minute is judged this late
constexpr int kChartGraceSeconds = 3;   // after its end

int64_t wallMsNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string firstLine(const char* text) { return text && *text ? text : "no answer"; }

void modbusLog(int priority, const std::string& text) {
  LogLine(static_cast<LogPriority>(priority), "%s", text.c_str());
}

}  // namespace

bool ServicePublisherConfig(const ServiceOptions& options, PublisherConfig* config,
                            std::string* error) {
  if (options.mqtt.url.empty()) return true;
  if (BuildPublisherConfig(options.mqtt, BrokerPassword(PasswordSources()), false, config, error))
    return true;
  *error = "mqtt-ca: " + *error;
  return false;
}

SensorService::SensorService(const ServiceOptions& options, std::vector<std::string> given)
    : m_options(options), m_given(std::move(given)) {
  m_wake.setSingleShot(true);
}

SensorService::~SensorService() {
  RemoveRawValuesListener(onRawValues, this);
  if (m_web) RemoveRawValuesListener(PageServer::onSample, m_web.get());
  stopPublisher();
  if (m_sensor) m_sensor->stop();
}

void SensorService::onRawValues(void* self, const LiveSample& sample) {
  auto* s = static_cast<SensorService*>(self);
  s->m_newest = sample;
  history::SecondRow finished;
  if (s->m_history && s->m_seconds.add(sample, &finished)) {
    s->m_history->append(s->m_sensorId, finished);
    s->m_chart.add(finished);
  }
  // The set point and tolerance travel with every reply: the held first page follows them,
  // except in a reply asked for before a write confirmed new ones.
  if (s->m_repliesToPassOver > 0) {
    --s->m_repliesToPassOver;
  } else {
    s->m_pages[0][6] = sample.values.setPoint;
    s->m_pages[0][7] = sample.values.tolerance;
  }
  // The sensor answers again after a write it did not confirm: learn what it holds.
  if (s->m_readBackWanted && !s->exchanging())
    QTimer::singleShot(0, &s->m_wake, [s] { s->readBackPages(); });
}

bool SensorService::exchanging() const {
  // The server must not be replaced while a write it keeps is on its way.
  return m_inWrite || (m_modbus && m_modbus->writing());
}

void SensorService::holdConfirmed(const uint16_t next[2][regmap::kPageWords],
                                  bool requestWasOnTheLine) {
  for (int p = 0; p < 2; ++p) holdPage(p, next[p]);
  // The polling loop's request that was on the line when this began is answered after it,
  // with the values from before.
  m_repliesToPassOver = requestWasOnTheLine && m_polling ? 1 : 0;
}

void SensorService::readBackPages() {
  if (!m_readBackWanted || m_inWrite || m_starting || !m_connected || LinkBusy()) return;
  m_inWrite = true;
  const bool requestOnLine = OrderInFlight() != 0;
  uint16_t words[2][PNUM];
  bool read = true;
  for (uint16_t page = 0; page < 2 && read; ++page)
    read = ReadPage(RAM, page, words[page]) == LinkResult::Ok;
  m_inWrite = false;
  if (read) {
    m_readBackWanted = false;
    holdConfirmed(words, requestOnLine);
    LogLine(kLogNotice, "both RAM pages read back after an unconfirmed write: set point %u, "
            "tolerance %u", m_pages[0][6], m_pages[0][7]);
  }
}

void SensorService::liveValues(regmap::LiveValues* v) const {
  *v = regmap::ValuesOf(m_newest.sequence > 0 ? &m_newest : nullptr, Timer());
  // A write confirmed since the newest reply is in force already.
  v->setPoint = m_pages[0][6];
  v->tolerance = m_pages[0][7];
  v->connected = m_connected;
  v->polling = m_polling;
  v->outOfControl = m_chart.outOfControl();
}

void SensorService::pages(uint16_t out[2][regmap::kPageWords]) const {
  std::memcpy(out, m_pages, sizeof m_pages);
}

WriteOutcome SensorService::writeHolding(int address, const uint16_t* values, int count) {
  if (m_starting) return startingOutcome();
  if (m_inWrite || (m_connected && LinkBusy())) return WriteOutcome::Busy;
  if (!m_connected) return WriteOutcome::NotConfirmed;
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
  const bool requestOnLine = OrderInFlight() != 0;
  m_inWrite = true;
  if (!sensorAnswers()) {
    m_inWrite = false;
    LogLine(kLogWarning, "modbus: holding register %d (%d words) not written: the sensor on %s "
            "does not answer", address, count, m_device.c_str());
    return WriteOutcome::NotConfirmed;
  }
  // The same Send as the window's: both pages to RAM, then both read back and compared.
  const SendResult result = WritePagesVerified(RAM, next);
  m_inWrite = false;
  if (result != SendResult::Verified) {
    // The sensor may still have taken it: once it answers again, the pages are read back.
    m_readBackWanted = true;
    LogLine(kLogWarning, "modbus: holding register %d (%d words) not confirmed: %s", address,
            count, szStatus);
    return WriteOutcome::NotConfirmed;
  }
  holdConfirmed(next, requestOnLine);
  LogLine(kLogNotice, "modbus: holding register %d (%d words) written to RAM and verified",
          address, count);
  std::string written;
  for (int i = 0; i < count; ++i) written += (i ? " " : "") + std::to_string(values[i]);
  recordEvent("write", "holding register " + std::to_string(address) + ": " + written);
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
  if (m_starting) return startingOutcome();
  if (m_inWrite || (m_connected && LinkBusy())) return WriteOutcome::Busy;
  if (!m_connected) return WriteOutcome::NotConfirmed;
  const bool requestOnLine = OrderInFlight() != 0;
  m_inWrite = true;
  if (!sensorAnswers()) {
    m_inWrite = false;
    LogLine(kLogWarning, "modbus: not taught: the sensor on %s does not answer", m_device.c_str());
    return WriteOutcome::NotConfirmed;
  }
  uint16_t words[2][PNUM];
  std::memcpy(words[1], m_pages[1], sizeof words[1]);
  bool taught = false;
  {
    LinkSequence busy;
    taught = TeachSetPoint() == 1 && ReadPage(RAM, 0, words[0]) == LinkResult::Ok;
  }
  m_inWrite = false;
  if (!taught) {
    m_readBackWanted = true;
    LogLine(kLogWarning, "modbus: teach not confirmed by the sensor");
    return WriteOutcome::NotConfirmed;
  }
  holdConfirmed(words, requestOnLine);
  LogLine(kLogNotice, "modbus: set point taught: %u", m_pages[0][6]);
  recordEvent("teach", "set point taught over Modbus: " + std::to_string(m_pages[0][6]) + " px");
  return WriteOutcome::Done;
}

WriteOutcome SensorService::startingOutcome() const {
  // While the start-up conversation runs with a sensor that answers, a write waits its turn
  // (busy); while it only tries a line that has been silent, there is no sensor to write to.
  return LastFinishedResult() == LinkResult::Ok ? WriteOutcome::Busy : WriteOutcome::NotConfirmed;
}

bool SensorService::sensorAnswers() {
  // A polling sensor that has said nothing for longer than the stale age gets nothing written:
  // the answer comes at once, and nothing can land in the sensor later.
  // A loop that has just begun counts from its start, not from a reply before a stop.
  const double since = std::max(m_newest.sequence > 0 ? m_newest.time : -1.0, m_pollingSince);
  if (m_polling && Timer() - since > m_options.staleAfter) return false;
  // The polling loop's request on the line is answered (or times out) first; a timeout there
  // means the sensor is silent, and the write is not begun.
  const bool requestOnLine = OrderInFlight() != 0;
  WaitLineFree();
  return !(requestOnLine && LastFinishedResult() == LinkResult::Timeout) && !LinkAborted();
}

void SensorService::setStatus(const std::string& status) {
  m_status = status;
  // The broker's and the history's state ride along:
  // "polling /dev/ttyUSB0; mqtt refused: not authorised; history 3600 rows, 0 failed, 0 dropped".
  NotifyStatus((m_publisher ? status + "; mqtt " + m_publisher->brokerState() : status) +
               historyStatus());
}

std::string SensorService::historyStatus() const {
  if (!m_history) return "";
  const history::StoreCounts c = m_history->counts();
  return "; history " + std::to_string(c.rows) + " rows, " + std::to_string(c.failures) +
         " failed, " + std::to_string(c.dropped) + " dropped" +
         (c.failing ? ", not writing: " + std::to_string(c.pending) + " waiting" : "");
}

void SensorService::recordEvent(const std::string& kind, const std::string& text) {
  if (!m_history || m_sensorId.empty()) return;
  m_history->record(m_sensorId, history::Event{wallMsNow(), kind, text});
}

void SensorService::finishSecond(bool lost) {
  history::SecondRow row;
  if (m_history && (lost ? m_seconds.lineLost(&row) : m_seconds.flush(&row))) {
    m_history->append(m_sensorId, row);
    m_chart.add(row);
  }
}

void SensorService::loadBaseline() {
  m_chartSensor = m_sensorId;
  spc::Limits limits;
  bool found = false;
  if (m_history && !m_sensorId.empty()) {
    std::string error;
    // A store just made may not be there yet: then no baseline was fixed in it either.
    if (!history::StoredLimits(m_historyTarget, m_sensorId, &found, &limits, &error))
      LogLine(kLogNotice, "control chart: %s", error.c_str());
  }
  if (found)
    LogLine(kLogInfo, "control chart of %s: judged by the baseline %s .. %s (UTC): centre "
            "%.3f px, sigma %.4f px over %d minutes", m_sensorId.c_str(),
            spc::LocalDateTime(limits.from, 0).c_str(), spc::LocalDateTime(limits.to, 0).c_str(),
            limits.centre, limits.sigma, limits.minutes);
  else if (m_history && !m_sensorId.empty())
    LogLine(kLogInfo, "control chart of %s: no baseline fixed; judged once an hour of rows "
            "gives limits", m_sensorId.c_str());
  m_chart.setLimits(found ? &limits : nullptr);
}

void SensorService::onViolation(const spc::Violation& v) {
  const std::string text = spc::DescribeViolation(v, LocalUtcOffset(std::time(nullptr)));
  LogLine(kLogNotice, "control chart: %s", text.c_str());
  recordEvent("alarm", text);
  if (m_publisher)
    m_publisher->publishControlChartAlarm(publish::ControlChartAlarmPayload(
        v.rule, v.minute, v.side == spc::Side::Above, v.mean, v.z, text));
}

history::Reader* SensorService::historyReader() const {
  if (!m_reader && m_history && !m_sensorId.empty()) {
    std::string error;
    m_reader = history::SqlReader::open(m_historyTarget, m_sensorId, &error);
    if (!m_reader && !m_readerFailed)
      LogLine(kLogWarning, "history: the live page cannot read it: %s", error.c_str());
    m_readerFailed = !m_reader;
  }
  return m_reader.get();
}

bool SensorService::startHistory() {
  if (m_options.history == "off") {
    // Turned off by a reload: what the old store holds is still committed, off the polling.
    if (m_history) {
      finishSecond(false);
      LogLine(kLogInfo, "history: no longer kept");
      m_history->stop();
      m_retiredStores.push_back(std::move(m_history));
    }
    m_reader.reset();
    return true;
  }
  std::string target = m_options.history;
  if (target.empty()) {
    // The default lives in the unit's state folder (or the user's): made when missing.
    const std::string folder = history::DefaultFolder();
    std::string path;
    for (size_t at = 0; at != std::string::npos;) {
      at = folder.find('/', at + 1);
      path = folder.substr(0, at);
      if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        LogLine(kLogError, "history: cannot make the folder %s: %s", path.c_str(),
                std::strerror(errno));
        return false;
      }
    }
    target = history::DefaultTarget();
  }
  history::StoreOptions options;
  options.target = target;
  options.days = m_options.historyDays;
  options.log = [](int priority, const std::string& text) {
    LogLine(static_cast<LogPriority>(priority), "%s", text.c_str());
  };
  std::string error;
  std::unique_ptr<history::Store> store = history::Store::open(options, &error);
  if (!store) {
    LogLine(kLogError, "history: %s", error.c_str());
    return false;
  }
  LogLine(kLogInfo, "history: every second kept in %s for %d days",
          store->target().display().c_str(), options.days);
  m_historyTarget = target;
  m_reader.reset();
  m_readerFailed = false;
  if (m_history) {
    // The old writer commits what it holds on its own thread; polling goes on meanwhile.
    m_history->stop();
    m_retiredStores.push_back(std::move(m_history));
  }
  m_history = std::move(store);
  return true;
}

void SensorService::reapRetiredStores(bool wait) {
  for (auto it = m_retiredStores.begin(); it != m_retiredStores.end();)
    it = wait || (*it)->finished() ? m_retiredStores.erase(it) : it + 1;
}

void SensorService::holdPage(int page, const uint16_t* words) {
  std::memcpy(m_pages[page], words, sizeof m_pages[page]);
  m_pagesRead = true;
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
  ModbusLimits limits;
  limits.unit = m_options.modbusUnit;
  limits.maxClients = m_options.modbusMaxClients;
  limits.idleSeconds = m_options.modbusIdleTimeout;
  limits.staleAfter = m_options.staleAfter;
  auto server =
      std::make_unique<ModbusServer>(this, m_options.modbusWritable, limits, &modbusLog);
  std::string error;
  std::vector<std::string> bound;
  if (!server->listen(m_options.modbusAddress, m_options.modbusPort, &bound, &error)) {
    LogLine(kLogError, "modbus: cannot listen on %s port %d: %s", m_options.modbusAddress.c_str(),
            m_options.modbusPort, error.c_str());
    return false;
  }
  std::string where;
  for (const std::string& b : bound) where += (where.empty() ? "" : ", ") + b;
  LogLine(kLogInfo, "modbus: listening on %s, unit id %d (and 0, 255), at most %d clients, %s",
          where.c_str(), limits.unit, limits.maxClients,
          m_options.modbusWritable ? "writable" : "read-only");
  m_modbus = std::move(server);
  return true;
}

void SensorService::startPublisher() {
  if (m_publisher || m_options.mqtt.url.empty()) return;
  PublisherConfig config;
  std::string error;
  // Checked at the start and at each reload; the CA file may have gone since.
  if (!ServicePublisherConfig(m_options, &config, &error)) {
    LogLine(kLogError, "mqtt: %s", error.c_str());
    return;
  }
  // Told on the network thread: LogLine writes each line whole in one call.
  config.log = [](int priority, const std::string& text) {
    LogLine(static_cast<LogPriority>(priority), "mqtt: %s", text.c_str());
  };
  // The status is told from the service's thread: the change is handed over through the event
  // loop, to an object of the service, so nothing arrives once the service is gone.
  config.stateChanged = [this] {
    QMetaObject::invokeMethod(
        &m_wake, [this] { if (!m_status.empty()) setStatus(m_status); }, Qt::QueuedConnection);
  };
  auto publisher = std::make_unique<MqttPublisher>();
  if (!publisher->start(config, CurrentSensorIdentity(), &error)) {
    LogLine(kLogError, "mqtt: %s", error.c_str());
    return;
  }
  publisher->attach();
  publisher->setSensorConnected(m_connected);
  LogLine(kLogInfo, "mqtt: publishing to %s:%d under %s", config.url.host.c_str(), config.url.port,
          publisher->topic("").c_str());
  m_publisher = std::move(publisher);
}

void SensorService::stopPublisher() {
  if (!m_publisher) return;
  m_publisher->detach();
  m_publisher->stop(kDrainSeconds);
  const PublisherCounts c = m_publisher->counts();
  LogLine(kLogInfo, "mqtt: %lld sent, %lld lost, %lld not sent, %lld reconnects", c.sent, c.lost,
          c.queued, c.connects > 1 ? c.connects - 1 : 0);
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
  if (m_publisher) m_publisher->setSensorConnected(true);
  m_sensorId = m_options.mqtt.sensorId.empty() ? publish::DefaultSensorId(id) : m_options.mqtt.sensorId;
  m_reader.reset();
  // A reconnect of the same sensor keeps the chart (and an hour being learnt) as it is.
  if (m_sensorId != m_chartSensor) loadBaseline();
  recordEvent("connected", m_device + ": board " + std::to_string(id.board) + ", CCD type " +
                               std::to_string(id.ccdType) + ", firmware " +
                               std::to_string(id.firmwareVersion) + " \"" + id.firmware + "\"");
  return true;
}

void SensorService::closeSensor() {
  RequestStop();
  ReleaseLine();
  CloseCom(com);
  m_connected = false;
  if (m_publisher) m_publisher->setSensorConnected(false);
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
  // Applied from the event loop while the polling goes on (the reply on the line is kept),
  // never inside a write or the start-up conversation: those look again when they end.
  QTimer::singleShot(0, &m_wake, [this] { applyReloadWhenFree(); });
}

void SensorService::applyReloadWhenFree() {
  if (!m_reloadPending) return;
  if (!exchanging() && !m_starting) applyReload();
  else QTimer::singleShot(50, &m_wake, [this] { applyReloadWhenFree(); });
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
  PublisherConfig broker;
  if (!LoadServiceConfig(m_options.configFile, m_given, &next, &error) ||
      !CheckServiceOptions(next, &error) || !ServicePublisherConfig(next, &broker, &error)) {
    LogLine(kLogError, "reload: %s; the configuration stays as it was", error.c_str());
    NotifyReady("configuration not reloaded");
    return;
  }
  const ServiceOptions old = m_options;
  m_options = next;
  if (next.modbusAddress != old.modbusAddress || next.modbusPort != old.modbusPort ||
      next.modbusWritable != old.modbusWritable || next.modbusUnit != old.modbusUnit ||
      next.modbusMaxClients != old.modbusMaxClients ||
      next.modbusIdleTimeout != old.modbusIdleTimeout || next.staleAfter != old.staleAfter) {
    if (!startModbus()) {
      m_options.modbusAddress = old.modbusAddress;
      m_options.modbusPort = old.modbusPort;
      m_options.modbusWritable = old.modbusWritable;
      m_options.modbusUnit = old.modbusUnit;
      m_options.modbusMaxClients = old.modbusMaxClients;
      m_options.modbusIdleTimeout = old.modbusIdleTimeout;
      m_options.staleAfter = old.staleAfter;
      startModbus();
    }
  }
  if (next.httpAddress != old.httpAddress || next.httpPort != old.httpPort ||
      next.httpMaxClients != old.httpMaxClients || next.httpIdleTimeout != old.httpIdleTimeout ||
      next.staleAfter != old.staleAfter) {
    if (!startWeb()) {
      m_options.httpAddress = old.httpAddress;
      m_options.httpPort = old.httpPort;
      m_options.httpMaxClients = old.httpMaxClients;
      m_options.httpIdleTimeout = old.httpIdleTimeout;
      startWeb();
    }
  }
  if (next.mqtt != old.mqtt) {
    stopPublisher();
    if (m_connected) startPublisher();
    if (m_connected)
      m_sensorId = next.mqtt.sensorId.empty() ? publish::DefaultSensorId(CurrentSensorIdentity())
                                       : next.mqtt.sensorId;
    m_reader.reset();
  }
  if (next.history != old.history || next.historyDays != old.historyDays) {
    if (!startHistory()) {
      LogLine(kLogError, "reload: the history stays where it was");
      m_options.history = old.history;
      m_options.historyDays = old.historyDays;
    }
  }
  if (next.shifts.starts != old.shifts.starts) {
    std::string starts;
    for (const int start : next.shifts.starts)
      starts += (starts.empty() ? "" : ",") + spc::ClockText(start);
    LogLine(kLogInfo, "reload: the shifts start at %s (local time)", starts.c_str());
  }
  reapRetiredStores(false);
  if (!next.simulate && next.port != old.port) {
    m_device = next.port;
    m_portChanged = true;
    RequestStop();  // the polling of the old port ends; the new one is opened after it
  }
  LogLine(kLogNotice, "reload: configuration read again from %s", m_options.configFile.c_str());
  recordEvent("reload", "configuration read again from " + m_options.configFile);
  // A baseline fixed since is taken up (or the one of another store or sensor id).
  if (m_connected) loadBaseline();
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
  if (!startModbus() || !startWeb()) return 1;
  if (!startHistory()) return 1;
  AddRawValuesListener(onRawValues, this);
  QObject::connect(&m_statusTimer, &QTimer::timeout, [this] {
    reapRetiredStores(false);
    if (m_history && !m_status.empty()) setStatus(m_status);
  });
  m_statusTimer.start(kStatusRefreshMs);
  QObject::connect(&m_chartTimer, &QTimer::timeout, [this] {
    // A few seconds' grace: the minute's last second may still be open in the aggregator.
    m_chart.closeBefore(static_cast<int64_t>(std::time(nullptr)) - kChartGraceSeconds);
    const std::string failed = m_chart.takeLearnFailure();
    if (!failed.empty())
      LogLine(kLogNotice, "control chart: no limits from the first hour (%s); the next hour is "
              "taken", failed.c_str());
  });
  m_chartTimer.start(kChartCheckMs);

  const double watchdog = WatchdogInterval();
  if (watchdog > 0) {
    // Pinged from event handling, which the polling loop keeps alive: a hung loop stops it.
    QObject::connect(&m_watchdog, &QTimer::timeout, [] { NotifyWatchdog(); });
    m_watchdog.start(static_cast<int>(watchdog * 1000 / 2));
  }
  NotifyReady("starting on " + m_device);

  int status = 0;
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
      // Modbus writes meanwhile are answered busy (exception 6).
      m_starting = true;
      const bool opened = openSensor();
      m_starting = false;
      const bool refused = m_firstOpen && !opened && ComOpenHeldElsewhere();
      m_firstOpen = false;
      if (refused) {
        // Another service (or the window) holds the port: two masters on one line would
        // answer each other's requests.
        LogLine(kLogError, "%s is held by another program: %s; not started", m_device.c_str(),
                ComOpenFailureReason().c_str());
        status = 1;
        break;
      }
      if (!opened) {
        idle(kRetrySeconds, [this] { return m_terminating || m_reloadPending; });
        continue;
      }
      m_readBackWanted = false;  // both pages were just read
      startPublisher();
      if (m_reloadPending) continue;
    }
    if (!m_runWanted) {
      setStatus("connected to " + m_device + ", polling stopped by Modbus");
      idle(3600.0, [this] { return m_terminating || m_reloadPending || m_runWanted; });
      continue;
    }
    setStatus("polling " + m_device);
    const uint64_t before = m_newest.sequence;
    m_polling = true;
    m_pollingSince = Timer();
    PushRUN();
    m_polling = false;
    // Stopped by Modbus: the last second is whole. (A reload or the end keeps it open: the
    // polling goes on, or the end finishes it below.)
    if (!m_runWanted && !m_terminating) finishSecond(false);
    if (m_terminating || m_reloadPending || !m_runWanted) continue;
    // The loop ended by itself: the sensor stopped answering, or the port went away.
    LogLine(kLogWarning, "the sensor on %s stopped answering after %llu replies; reconnecting",
            m_device.c_str(), static_cast<unsigned long long>(m_newest.sequence - before));
    finishSecond(true);
    recordEvent("lost", "the sensor on " + m_device + " stopped answering");
    closeSensor();
  }

  m_modbus.reset();
  if (m_web) RemoveRawValuesListener(PageServer::onSample, m_web.get());
  m_web.reset();
  stopPublisher();
  if (m_connected) CloseCom(com);
  m_connected = false;
  StopTrace();
  m_statusTimer.stop();
  finishSecond(false);
  reapRetiredStores(true);
  if (m_history) {
    // The writer commits what it holds before it ends (one try; what fails is logged).
    m_history->close();
    const history::StoreCounts c = m_history->counts();
    m_history.reset();
    LogLine(kLogInfo, "history: %lld rows and %lld events written, %lld failed tries, "
            "%lld dropped, %lld not written", c.rows, c.events, c.failures, c.dropped, c.pending);
  }
  return status;
}
