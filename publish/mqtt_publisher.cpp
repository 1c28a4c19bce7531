#include "publish/mqtt_publisher.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "monitor/raw_recorder.h"
#include "monitor/run_loop.h"
#include "platform/timing.h"

namespace {

// A broker that stops answering is noticed after one and a half of these.
constexpr int kKeepAliveSeconds = 10;
// Back-off between attempts to reach the broker.
constexpr double kFirstRetry = 0.25, kLastRetry = 8.0;
// With nothing to do the network thread still wakes this often for the keep-alive.
constexpr int kIdleWakeMs = 1000;
constexpr int kStoppingWakeMs = 10;
// How long a stop waits for the broker to acknowledge the "offline" before it says goodbye.
constexpr double kGoodbyeSeconds = 0.2;

// How to watch the broker's socket now: for reading always, for writing while the library has
// bytes to send.
pollfd socketWatch(mosquitto* mosq) {
  pollfd io{mosquitto_socket(mosq), POLLIN, 0};
  if (mosquitto_want_write(mosq)) io.events |= POLLOUT;
  return io;
}

// Reads and writes what the socket's poll found it ready for.
int moveBytes(mosquitto* mosq, short revents) {
  int rc = MOSQ_ERR_SUCCESS;
  if (revents & (POLLIN | POLLERR | POLLHUP)) rc = mosquitto_loop_read(mosq, 1);
  if (rc == MOSQ_ERR_SUCCESS && (revents & POLLOUT)) rc = mosquitto_loop_write(mosq, 1);
  return rc;
}

double steadyNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A library or system message as part of a sentence: first letter small, no full stop.
std::string inSentence(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
  const auto upper = [&](size_t i) { return i < text.size() && text[i] >= 'A' && text[i] <= 'Z'; };
  if (upper(0) && !upper(1)) text[0] = static_cast<char>(text[0] - 'A' + 'a');  // "TLS" stays
  return text;
}

// Why the broker could not be reached or was lost; `err` is errno right after the call that
// returned `rc`.
std::string downReason(int rc, int err) {
  switch (rc) {
    case MOSQ_ERR_ERRNO:
      if (err != 0) {
        char buffer[128];
        return inSentence(strerror_r(err, buffer, sizeof buffer));
      }
      return "connection lost";
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_NO_CONN:
      return "connection lost";
    case MOSQ_ERR_EAI:
      return "host name not found";
    case MOSQ_ERR_KEEPALIVE:
      return "no answer within the keep-alive";
    case MOSQ_ERR_TLS:
      return "TLS handshake failed";
    default:
      return inSentence(mosquitto_strerror(rc));
  }
}

// The broker's answer to a connection it refuses (MQTT 3.1.1 CONNACK return codes).
std::string refusalReason(int code) {
  switch (code) {
    case 1: return "protocol version not accepted";
    case 2: return "client id rejected";
    case 3: return "broker unavailable";
    case 4: return "bad user name or password";
    case 5: return "not authorised";
    default: return "code " + std::to_string(code);
  }
}

}  // namespace

struct MqttPublisher::Net {
  mosquitto* mosq = nullptr;
  std::string topicBase;  // PREFIX/<id>/
  publish::Backoff backoff{kFirstRetry, kLastRetry};
  std::string infoPayload;
  std::vector<publish::DiscoveryMessage> discovery;  // empty when discovery is off
  int goodbyeMid = -1;        // the message id of the "offline" said at the end
  bool goodbyeAcked = false;  // the broker has acknowledged it
  std::string broker;         // HOST:PORT, for the log
  // What the log has been told of the broker.
  publish::TroubleReport report;
  bool inTrouble = false;     // no connection since the trouble began
  bool troubleTold = false;   // a line told of this trouble
  double troubleSince = 0.0;
  long long troubleAttempts = 0;
  std::string refusal;        // the broker's reason, when it refused the attempt under way
};

void MqttLibraryInit() { mosquitto_lib_init(); }
void MqttLibraryCleanup() { mosquitto_lib_cleanup(); }

MqttPublisher::MqttPublisher() = default;

MqttPublisher::~MqttPublisher() { stop(); }

std::string MqttPublisher::topic(const char* leaf) const {
  return m_config.url.prefix + "/" + m_id + "/" + leaf;
}

bool MqttPublisher::start(const PublisherConfig& config, const publish::SensorIdentity& identity,
                          std::string* error) {
  stop();
  m_config = config;
  m_identity = identity;
  m_id = config.sensorId.empty() ? publish::DefaultSensorId(identity) : config.sensorId;
  if (!publish::IsValidSensorId(m_id)) {
    *error = "the sensor id may hold only A-Z a-z 0-9 - _ . (1 to 64 of them)";
    return false;
  }
  if (config.url.tls && !config.caFile.empty() && !std::ifstream(config.caFile).good()) {
    *error = "cannot read the CA file " + config.caFile;
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue = publish::BoundedQueue(config.queueBound);
  }
  m_thinner = publish::RateThinner(config.rateHz);
  m_period = publish::PeriodStats();
  m_alarm = publish::AlarmDetector();
  m_sequence = 0;
  m_sent = 0;
  m_connects = 0;
  m_failures = 0;
  m_connected = false;
  m_stop = false;
  m_sensor = -1;
  m_sensorDue = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = "connecting";
  }

  auto net = std::make_unique<Net>();
  net->topicBase = m_config.url.prefix + "/" + m_id + "/";
  const bool v6 = config.url.host.find(':') != std::string::npos;
  net->broker = (v6 ? "[" + config.url.host + "]" : config.url.host) + ":" +
                std::to_string(config.url.port);
  net->infoPayload = publish::InfoPayload(identity);
  if (config.haDiscovery)
    net->discovery = publish::DiscoveryMessages(net->topicBase, m_id, identity);
  // One connection per process: two processes publishing for the same sensor id must not
  // throw each other off the broker.
  const std::string clientId = "orvex-zevor-" + m_id + "-" + std::to_string(getpid());
  net->mosq = mosquitto_new(clientId.c_str(), true, this);
  if (!net->mosq) {
    *error = "the MQTT client could not be created";
    return false;
  }
  mosquitto_int_option(net->mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  const std::string status = net->topicBase + "status";
  int rc = mosquitto_will_set(net->mosq, status.c_str(), 7, "offline", 1, true);
  if (rc == MOSQ_ERR_SUCCESS && !config.user.empty())
    rc = mosquitto_username_pw_set(net->mosq, config.user.c_str(),
                                   config.password.empty() ? nullptr : config.password.c_str());
  if (rc == MOSQ_ERR_SUCCESS && config.url.tls)
    rc = mosquitto_tls_set(net->mosq, config.caFile.empty() ? nullptr : config.caFile.c_str(),
                           config.caFile.empty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr,
                           nullptr);
  if (rc != MOSQ_ERR_SUCCESS) {
    *error = std::string("the MQTT client refused its settings: ") + mosquitto_strerror(rc);
    mosquitto_destroy(net->mosq);
    return false;
  }
  mosquitto_connect_callback_set(net->mosq, [](mosquitto* mosq, void* obj, int result) {
    auto* self = static_cast<MqttPublisher*>(obj);
    Net& n = *self->m_net;
    if (result != 0) {
      // Refused (bad credentials, say): the broker closes, the loop sees it and tries later.
      n.refusal = refusalReason(result);
      return;
    }
    n.backoff.reset();
    const std::string status = n.topicBase + "status";
    const std::string info = n.topicBase + "info";
    mosquitto_publish(mosq, nullptr, status.c_str(), 6, "online", 1, true);
    mosquitto_publish(mosq, nullptr, info.c_str(), static_cast<int>(n.infoPayload.size()),
                      n.infoPayload.data(), 1, true);
    for (const publish::DiscoveryMessage& d : n.discovery)
      mosquitto_publish(mosq, nullptr, d.topic.c_str(), static_cast<int>(d.payload.size()),
                        d.payload.data(), 1, true);
    // The sensor's state again: a subscriber must not depend on the broker having kept it.
    // Taken as due first, read second, so a change meanwhile goes out once more.
    self->m_sensorDue = false;
    if (self->m_sensor >= 0) self->publishSensor(self->m_sensor == 1);
    ++self->m_connects;
    self->m_connected = true;
    self->brokerUp();
  });
  mosquitto_publish_callback_set(net->mosq, [](mosquitto*, void* obj, int mid) {
    Net& n = *static_cast<MqttPublisher*>(obj)->m_net;
    if (mid == n.goodbyeMid) n.goodbyeAcked = true;
  });
  mosquitto_disconnect_callback_set(net->mosq, [](mosquitto*, void* obj, int) {
    static_cast<MqttPublisher*>(obj)->m_connected = false;
  });

  m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  m_net = std::move(net);
  m_thread = std::thread(&MqttPublisher::run, this);
  return true;
}

void MqttPublisher::stop(double drainSeconds) {
  detach();
  if (!m_thread.joinable()) return;
  m_drainUntil = steadyNow() + drainSeconds;
  m_stop = true;
  const uint64_t one = 1;
  if (write(m_wakeFd, &one, sizeof one) < 0) {
  }
  m_thread.join();
  mosquitto_destroy(m_net->mosq);
  m_net.reset();
  close(m_wakeFd);
  m_wakeFd = -1;
}

void MqttPublisher::setSensorConnected(bool connected) {
  m_sensor = connected ? 1 : 0;
  m_sensorDue = true;
  const uint64_t one = 1;
  if (m_wakeFd >= 0 && write(m_wakeFd, &one, sizeof one) < 0) {
    // The counter only fails when it would overflow: the thread is awake anyway.
  }
}

std::string MqttPublisher::brokerState() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state;
}

void MqttPublisher::setState(const std::string& state) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == state) return;
    m_state = state;
  }
  if (m_config.stateChanged) m_config.stateChanged();
}

void MqttPublisher::tell(int priority, const std::string& text) const {
  if (m_config.log) m_config.log(priority, text);
}

std::string MqttPublisher::countsText() const {
  const PublisherCounts c = counts();
  return "sent " + std::to_string(c.sent) + ", lost " + std::to_string(c.lost) + ", reconnects " +
         std::to_string(std::max(0LL, c.connects - 1));
}

void MqttPublisher::brokerUp() {
  Net& n = *m_net;
  n.inTrouble = false;
  n.troubleTold = false;
  setState("connected");
  if (n.report.connected())
    tell(m_connects > 1 ? kPublisherNotice : kPublisherInfo,
         "connected to the broker " + n.broker + " (" + countsText() + ")");
}

void MqttPublisher::brokerTrouble(const std::string& state) {
  Net& n = *m_net;
  const double now = steadyNow();
  ++m_failures;
  if (!n.inTrouble) {
    n.inTrouble = true;
    n.troubleTold = false;
    n.troubleSince = now;
    n.troubleAttempts = 0;
  }
  ++n.troubleAttempts;
  setState(state);
  if (!n.report.trouble(now)) return;
  std::string text = "broker " + n.broker + ": ";
  if (n.troubleTold)
    text += "still " + state + ", for " +
            std::to_string(static_cast<long long>(now - n.troubleSince)) + " s and " +
            std::to_string(n.troubleAttempts) + " attempts";
  else
    text += state;
  text += "; trying again (" + countsText() + ")";
  n.troubleTold = true;
  tell(state.rfind("refused", 0) == 0 ? kPublisherError : kPublisherWarning, text);
}

void MqttPublisher::publishSensor(bool connected) {
  const std::string topic = m_net->topicBase + "sensor";
  const char* payload = connected ? "connected" : "lost";
  mosquitto_publish(m_net->mosq, nullptr, topic.c_str(), static_cast<int>(std::strlen(payload)),
                    payload, 1, true);
}

void MqttPublisher::enqueue(publish::Message message) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push(std::move(message));
  }
  const uint64_t one = 1;
  if (write(m_wakeFd, &one, sizeof one) < 0) {
    // The counter only fails when it would overflow: the thread is awake anyway.
  }
}

void MqttPublisher::publishControlChartAlarm(const std::string& payload) {
  enqueue({"alarm", payload, 1, false});
}

void MqttPublisher::publishSample(const rawcsv::RawSample& raw, long long receivedMicros,
                                  const char* wallClock, double now) {
  if (!m_thread.joinable()) return;
  const bool take = m_thinner.take(now);
  if (take) ++m_sequence;
  publish::ValuesSample sample;
  sample.sequence = m_sequence;
  sample.receivedMicros = receivedMicros;
  sample.wallClock = wallClock;
  sample.raw = raw;
  // Every reply is checked against the band, thinned or not: a short excursion still alarms.
  const publish::AlarmEdge edge = m_alarm.step(rawcsv::InTolerance(raw));
  if (edge != publish::AlarmEdge::None)
    enqueue({"alarm", publish::AlarmPayload(sample, edge == publish::AlarmEdge::Back), 1, true});
  if (m_config.rateHz <= 0) {
    if (take) enqueue({"values", publish::ValuesPayload(sample), 0, false});
    return;
  }
  // Thinned: the message sums up the replies since the one before, this one included.
  m_period.add(raw);
  if (!take) return;
  const publish::PeriodSummary period = m_period.take();
  sample.period = &period;
  enqueue({"values", publish::ValuesPayload(sample), 0, false});
}

bool MqttPublisher::attach() {
  return m_thread.joinable() && AddRawValuesListener(&MqttPublisher::onRawValues, this);
}
void MqttPublisher::detach() { RemoveRawValuesListener(&MqttPublisher::onRawValues, this); }

void MqttPublisher::onRawValues(void* self, const LiveSample& sample) {
  char clock[40];
  WallClockAt(sample.wallMicros / 1000, clock, sizeof clock);
  static_cast<MqttPublisher*>(self)->publishSample(rawcsv::FromLive(sample, 0.0),
                                                   sample.wallMicros, clock, sample.time);
}

PublisherCounts MqttPublisher::counts() const {
  PublisherCounts c;
  c.connected = m_connected;
  c.sent = m_sent;
  c.connects = m_connects;
  c.failures = m_failures;
  std::lock_guard<std::mutex> lock(m_mutex);
  c.queued = static_cast<long long>(m_queue.size());
  c.lost = m_queue.dropped();
  return c;
}

// The network thread: the only one that calls the MQTT library once started. It hands queued
// messages to the connection only while the connection has nothing left to write, so a slow
// broker backs up into the bounded queue and not into an unbounded buffer of the library.
void MqttPublisher::run() {
  Net& n = *m_net;
  mosquitto* mosq = n.mosq;
  bool linked = false;  // a connection is open or being opened
  double retryAt = 0.0;
  auto lose = [&](int rc, int err) {
    m_connected = false;
    linked = false;
    retryAt = steadyNow() + n.backoff.next();
    const std::string state =
        n.refusal.empty() ? "down: " + downReason(rc, err) : "refused: " + n.refusal;
    n.refusal.clear();
    brokerTrouble(state);
  };
  auto drain = [&]() {
    publish::Message m;
    while (m_connected && !mosquitto_want_write(mosq)) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_queue.pop(&m)) break;
      }
      const std::string topic = n.topicBase + m.topic;
      if (mosquitto_publish(mosq, nullptr, topic.c_str(), static_cast<int>(m.payload.size()),
                            m.payload.data(), m.qos, m.retain) == MOSQ_ERR_SUCCESS)
        ++m_sent;
    }
  };
  auto takeWake = [&]() {
    uint64_t count;
    if (read(m_wakeFd, &count, sizeof count) < 0) {
    }
  };

  for (;;) {
    if (m_stop) {
      bool empty;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        empty = m_queue.size() == 0;
      }
      if (!m_connected || (empty && !mosquitto_want_write(mosq)) || steadyNow() >= m_drainUntil)
        break;
    }
    if (!linked) {
      if (steadyNow() >= retryAt) {
        errno = 0;
        const int rc =
            mosquitto_connect(mosq, m_config.url.host.c_str(), m_config.url.port, kKeepAliveSeconds);
        const int err = errno;
        if (rc == MOSQ_ERR_SUCCESS) {
          linked = true;
        } else {
          retryAt = steadyNow() + n.backoff.next();
          brokerTrouble("down: " + downReason(rc, err));
        }
      }
      if (!linked) {
        if (m_stop) break;
        pollfd wake{m_wakeFd, POLLIN, 0};
        const int ms = static_cast<int>((retryAt - steadyNow()) * 1000) + 1;
        if (poll(&wake, 1, ms > 0 ? ms : 0) > 0) takeWake();
        continue;
      }
    }
    if (m_connected && m_sensorDue.exchange(false)) publishSensor(m_sensor == 1);
    drain();
    pollfd fds[2] = {socketWatch(mosq), {m_wakeFd, POLLIN, 0}};
    // Once stopping, the wake-up that said so has been taken: the loop comes round again soon to
    // see whether all is out, instead of sleeping until the broker says something.
    if (poll(fds, 2, m_stop ? kStoppingWakeMs : kIdleWakeMs) < 0) continue;
    if (fds[1].revents) takeWake();
    errno = 0;
    int rc = moveBytes(mosq, fds[0].revents);
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq);
    if (rc != MOSQ_ERR_SUCCESS) lose(rc, errno);
  }

  if (m_connected) {
    // A clean goodbye: the broker drops the last will, so say "offline" ourselves, and wait
    // for the broker to acknowledge it. The library closes the connection as soon as the
    // goodbye is written; closed with the broker's acknowledgements still unread here, the
    // connection is reset, and a reset makes the broker throw away what it has not read yet:
    // the last values, the "offline" and the goodbye, which then comes as the last will.
    // Acknowledged, the "offline" has been read, and so has everything before it.
    // The sensor is no longer watched: "lost" goes out before the "offline", so the broker has
    // read it once the "offline" is acknowledged.
    if (m_sensor >= 0) publishSensor(false);
    const std::string status = n.topicBase + "status";
    int mid = -1;
    if (mosquitto_publish(mosq, &mid, status.c_str(), 7, "offline", 1, true) == MOSQ_ERR_SUCCESS)
      n.goodbyeMid = mid;
    const double ackedBy = steadyNow() + kGoodbyeSeconds;
    while (n.goodbyeMid >= 0 && !n.goodbyeAcked && mosquitto_socket(mosq) >= 0 &&
           steadyNow() < ackedBy) {
      pollfd io = socketWatch(mosq);
      const int ms = static_cast<int>((ackedBy - steadyNow()) * 1000) + 1;
      if (poll(&io, 1, ms) <= 0) continue;
      if (moveBytes(mosq, io.revents) != MOSQ_ERR_SUCCESS) break;
    }
    mosquitto_disconnect(mosq);
    while (mosquitto_want_write(mosq) && steadyNow() < m_drainUntil + 0.5) {
      pollfd out{mosquitto_socket(mosq), POLLOUT, 0};
      if (poll(&out, 1, 100) > 0 && mosquitto_loop_write(mosq, 1) != MOSQ_ERR_SUCCESS) break;
    }
  }
  m_connected = false;
  setState("stopped");
}
