// What the service hands its web page: its state, both RAM pages, the history's read side, and
// each raw-values reply through a listener of the run loop of its own.
#include <cstring>
#include <ctime>

#include "core/spc_shifts.h"
#include "monitor/run_loop.h"
#include "platform/timing.h"
#include "publish/mqtt_publisher.h"
#include "serve/sensor_service.h"
#include "serve/service_log.h"

namespace {
void webLog(int priority, const std::string& text) {
  LogLine(static_cast<LogPriority>(priority), "http: %s", text.c_str());
}
}  // namespace

WebServiceState SensorService::webState() const {
  WebServiceState s;
  s.device = m_device;
  s.connected = m_connected;
  s.polling = m_polling;
  if (m_publisher) s.broker = m_publisher->brokerState();
  else if (!m_options.mqtt.url.empty()) s.broker = "not started";
  s.modbusClients = m_modbus ? m_modbus->clients() : -1;
  // The shift by this machine's clock and time zone, the UTC offset in force now.
  const std::time_t now = std::time(nullptr);
  s.utcOffset = LocalUtcOffset(now);
  const spc::ShiftSpan span = spc::ShiftAt(m_options.shifts, now, s.utcOffset);
  if (span.index >= 0) {
    s.shiftName = spc::ShiftName(span.index);
    s.shiftFrom = span.start;
    s.shiftTo = span.end;
  }
  return s;
}

bool SensorService::webPages(uint16_t out[2][15]) const {
  if (!m_pagesRead) return false;
  std::memcpy(out, m_pages, sizeof m_pages);
  return true;
}

bool SensorService::startWeb() {
  // The old server lets its port go first: a reload may keep the port and change a limit.
  if (m_web) RemoveRawValuesListener(PageServer::onSample, m_web.get());
  m_web.reset();
  if (m_options.httpPort == 0) return true;
  WebLimits limits;
  limits.maxClients = m_options.httpMaxClients;
  limits.idleSeconds = m_options.httpIdleTimeout;
  limits.staleAfter = m_options.staleAfter;
  auto server = std::make_unique<PageServer>(this, limits, &webLog);
  std::string error;
  std::vector<std::string> bound;
  if (!server->listen(m_options.httpAddress, m_options.httpPort, &bound, &error)) {
    LogLine(kLogError, "http: cannot listen on %s port %d: %s", m_options.httpAddress.c_str(),
            m_options.httpPort, error.c_str());
    return false;
  }
  std::string where;
  for (const std::string& b : bound) where += (where.empty() ? "" : ", ") + b;
  LogLine(kLogInfo, "http: serving the live page on %s, at most %d live clients, read-only",
          where.c_str(), limits.maxClients);
  m_web = std::move(server);
  AddRawValuesListener(PageServer::onSample, m_web.get());
  return true;
}
