// Publishes the run loop's live values to an MQTT broker through libmosquitto. The run loop
// only appends to a bounded queue (no network call, no wait); a network thread of its own
// connects, reconnects with back-off and sends. Topics under PREFIX/<sensor id>/: `status`
// ("online"/"offline", retained, "offline" also as the last will), `sensor` ("connected"/"lost",
// retained, once the owner has said it), `info` (retained), `values` and `alarm` (retained: a
// subscriber that comes later still learns whether the line is out of tolerance now), JSON as
// in core/publish_format.h. With Home Assistant discovery on, the retained configurations under
// homeassistant/sensor/ go out at every connection. The connection, its refusal and its loss
// are told to the owner's log as they happen, a trouble that lasts at most once a minute.
#pragma once
#include "core/live_sample.h"
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/publish_flow.h"
#include "core/publish_format.h"

struct PublisherConfig {
  publish::BrokerUrl url;
  std::string user;      // empty: anonymous
  std::string password;  // never printed, logged or traced
  std::string caFile;    // mqtts: the CA certificate; empty: the system's CA folder
  std::string sensorId;  // empty: the default id from identification
  double rateHz = 0.0;   // 0: every reply; else each message also sums up its period
  bool haDiscovery = false;  // Home Assistant's discovery configurations
  size_t queueBound = 1000;
  // Where the publisher tells of the broker: a priority as the journal numbers them
  // (PublisherLogPriority) and a line without its end. Called on the network thread, one whole
  // line a call; the text never holds the password. Empty: nothing is told.
  std::function<void(int priority, const std::string& text)> log;
  // Called on the network thread each time brokerState() changes. Empty: nobody is told.
  std::function<void()> stateChanged;
};

enum PublisherLogPriority {
  kPublisherError = 3,
  kPublisherWarning = 4,
  kPublisherNotice = 5,
  kPublisherInfo = 6
};

struct PublisherCounts {
  bool connected = false;
  long long sent = 0;     // messages handed to the broker connection
  long long queued = 0;   // waiting in the queue now
  long long lost = 0;     // dropped because the queue was full
  long long connects = 0; // successful connections (1 + reconnections)
  long long failures = 0; // attempts that failed or were refused, and connections lost
};

class MqttPublisher {
 public:
  MqttPublisher();
  ~MqttPublisher();
  MqttPublisher(const MqttPublisher&) = delete;
  MqttPublisher& operator=(const MqttPublisher&) = delete;

  // Starts the network thread, which connects by itself (and again whenever the connection is
  // lost). False, with the reason in `error`, when the settings cannot work (a bad sensor id,
  // an unreadable CA file); a broker that is down is no error.
  bool start(const PublisherConfig& config, const publish::SensorIdentity& identity,
             std::string* error);
  // Lets the queue reach the broker for at most `drainSeconds`, says "offline", disconnects
  // and ends the thread. Called by the destructor.
  void stop(double drainSeconds = 2.0);
  bool running() const { return m_thread.joinable(); }

  // One reply's values: checked against the tolerance band (alarm), thinned to the rate and
  // queued. `receivedMicros`: wall clock in microseconds since 1970; `now`: steady seconds.
  // Never waits on the network.
  void publishSample(const rawcsv::RawSample& raw, long long receivedMicros,
                     const char* wallClock, double now);
  // Publishes every raw-values reply of the run loop until detach() or stop().
  bool attach();
  void detach();

  // Whether the owner reaches its sensor: published retained on `sensor` now, again at every
  // connection to the broker, and as "lost" before a clean stop. Call after start().
  void setSensorConnected(bool connected);
  // A control-chart alarm (core/publish_format.h's payload) on `alarm`, unretained: the
  // retained message there stays the tolerance state. Never waits on the network.
  void publishControlChartAlarm(const std::string& payload);

  PublisherCounts counts() const;
  // The broker as the network thread last found it: "connecting", "connected",
  // "refused: REASON" (the broker's answer, e.g. "refused: not authorised") or
  // "down: REASON" ("down: connection refused", "down: connection lost"); "stopped" when no
  // thread runs.
  std::string brokerState() const;
  // PREFIX/<sensor id>/`leaf`.
  std::string topic(const char* leaf) const;
  const std::string& sensorId() const { return m_id; }

 private:
  struct Net;
  static void onRawValues(void* self, const LiveSample& sample);
  void enqueue(publish::Message message);
  void run();
  // Network thread: the broker was reached, or an attempt failed or the connection went
  // (`state` "down: ..." or "refused: ..."); sets the state and tells the log.
  void brokerUp();
  void brokerTrouble(const std::string& state);
  void setState(const std::string& state);
  void tell(int priority, const std::string& text) const;
  std::string countsText() const;
  void publishSensor(bool connected);

  PublisherConfig m_config;
  publish::SensorIdentity m_identity;
  std::string m_id;
  std::thread m_thread;
  std::unique_ptr<Net> m_net;

  // Shared with the network thread.
  mutable std::mutex m_mutex;
  publish::BoundedQueue m_queue{1000};
  int m_wakeFd = -1;
  std::atomic<bool> m_stop{false};
  std::atomic<double> m_drainUntil{0.0};
  std::atomic<bool> m_connected{false};
  std::atomic<long long> m_sent{0};
  std::atomic<long long> m_connects{0};
  std::atomic<long long> m_failures{0};
  std::string m_state = "stopped";         // under m_mutex
  std::atomic<int> m_sensor{-1};           // -1 not said yet, 0 lost, 1 connected
  std::atomic<bool> m_sensorDue{false};    // to be published at the next chance

  // Run loop side only.
  publish::RateThinner m_thinner;
  publish::PeriodStats m_period;
  publish::AlarmDetector m_alarm;
  long long m_sequence = 0;
};

// Call once before any publisher starts and after the last stops (library set-up).
void MqttLibraryInit();
void MqttLibraryCleanup();
