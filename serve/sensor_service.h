// One sensor as a service: the port opened and the sensor identified, both RAM pages read,
// raw values polled at the line's pace, through the same link, parameter and run-loop
// operations as the window and the monitor sub-command. Reconnects when the port goes and
// comes back; serves the values over Modbus TCP, MQTT and a read-only web page. Single thread: Modbus requests,
// signals and timers run nested in the polling loop's event handling, as a window press does;
// a Modbus write is carried to the sensor from there and answered once it is confirmed.
#pragma once
#include "core/live_sample.h"
#include <QTimer>
#include <memory>
#include <string>

#include "core/second_aggregator.h"
#include "history/sql_reader.h"
#include "history/store.h"
#include "modbus/modbus_server.h"
#include "serve/control_chart.h"
#include "serve/service_options.h"
#include "web/page_server.h"

class MqttPublisher;
struct PublisherConfig;

// The publisher's configuration for `options` (true and nothing filled when no broker is named),
// the password from systemd's credential or the environment. False when it cannot work (a CA
// file that cannot be read), the reason in `error`.
bool ServicePublisherConfig(const ServiceOptions& options, PublisherConfig* config,
                            std::string* error);
namespace sim {
class VirtualSensor;
}

class SensorService : public RegisterSource, public WebSource {
 public:
  // `given`: the keys the command line set, which a reload of the file leaves alone.
  SensorService(const ServiceOptions& options, std::vector<std::string> given);
  ~SensorService() override;

  // Runs until SIGTERM/SIGINT; the exit status (0 after a signal, 1 when it cannot start).
  int run();
  void terminate();
  void reload();

  // RegisterSource.
  void liveValues(regmap::LiveValues* out) const override;
  bool runWanted() const override { return m_runWanted; }
  void pages(uint16_t out[2][regmap::kPageWords]) const override;
  WriteOutcome writeHolding(int address, const uint16_t* values, int count) override;
  WriteOutcome writeCoil(int coil, bool on) override;

  // Puts an event of `kind` ("alarm", ...) with `text` into the history, stamped now; nothing
  // when the history is off or the sensor not yet identified. Never waits on the store.
  void recordEvent(const std::string& kind, const std::string& text);
  // WebSource (serve/web_feed.cpp).
  WebServiceState webState() const override;
  bool webPages(uint16_t out[2][15]) const override;
  // The history's read side for the page's chart, events and CSV; null: none kept yet.
  history::Reader* historyReader() const override;

 private:
  static void onRawValues(void* self, const LiveSample& sample);
  bool startModbus();
  // Starts (or moves) the page server; false, with the old one kept, when it cannot listen.
  bool startWeb();
  void startPublisher();
  // Opens the store the options name; false (logged) when the target cannot be a store.
  bool startHistory();
  // Finishes the open second into the store; `lost`: the line went, the row says so.
  void finishSecond(bool lost);
  // The control chart's limits: the baseline stored for the sensor, else the first hour.
  void loadBaseline();
  void onViolation(const spc::Violation& v);
  // Ends the stores replaced by a reload once their writers have committed and stopped.
  void reapRetiredStores(bool wait);
  // The history's part of the status: rows written, failures, drops.
  std::string historyStatus() const;
  void stopPublisher();
  bool openSensor();
  void closeSensor();
  void applyReload();
  void applyReloadWhenFree();
  // Whether a write or a read-back is being carried to the sensor now.
  bool exchanging() const;
  // Holds both pages as the sensor confirmed them, and passes over the set point and tolerance
  // of a run-loop reply that was requested before they were confirmed.
  void holdConfirmed(const uint16_t pages[2][regmap::kPageWords], bool requestWasOnTheLine);
  // After a write the sensor did not confirm: reads both pages back once it answers again.
  void readBackPages();
  // Whether the sensor still answers, with the polling loop's request on the line settled.
  bool sensorAnswers();
  // What a write gets while the start-up conversation runs.
  WriteOutcome startingOutcome() const;
  // Handles events until `seconds` pass or `done()` holds (checked after each event).
  template <typename Done>
  void idle(double seconds, Done done);
  void setStatus(const std::string& status);
  // What a RAM page of the sensor now holds: kept for Modbus and in the parameter block.
  void holdPage(int page, const uint16_t* words);

  ServiceOptions m_options;
  std::vector<std::string> m_given;
  std::string m_device;
  std::unique_ptr<sim::VirtualSensor> m_sensor;
  std::unique_ptr<ModbusServer> m_modbus;
  std::unique_ptr<PageServer> m_web;
  // The page's view of the history: opened when first asked for, once the sensor has its id.
  mutable std::unique_ptr<history::SqlReader> m_reader;
  mutable bool m_readerFailed = false;  // its failure logged once
  std::unique_ptr<MqttPublisher> m_publisher;
  QTimer m_watchdog;
  QTimer m_wake;
  QTimer m_statusTimer;  // STATUS= follows the history's counts between other changes

  std::unique_ptr<history::Store> m_history;
  std::vector<std::unique_ptr<history::Store>> m_retiredStores;
  history::SecondAggregator m_seconds;
  std::string m_historyTarget;  // where the store is (a path or postgresql://...)
  std::string m_sensorId;  // the rows' sensor id: --mqtt-id, else from identification
  // Judges the rows written to the store; its limits are those of m_chartSensor.
  ControlChart m_chart{[this](const spc::Violation& v) { onViolation(v); }};
  std::string m_chartSensor;
  QTimer m_chartTimer;  // judges the last minute of a line that fell silent

  bool m_connected = false;
  bool m_polling = false;
  bool m_runWanted = true;
  bool m_terminating = false;
  bool m_reloadPending = false;
  bool m_portChanged = false;
  bool m_starting = false;       // the start-up conversation is running
  bool m_inWrite = false;        // a Modbus write or a read-back is on its way
  bool m_readBackWanted = false; // a write was not confirmed: what the sensor holds is unknown
  bool m_firstOpen = true;
  int m_repliesToPassOver = 0;   // run-loop replies that carry set points from before a write
  std::string m_lastFailure;  // the reason last logged for not connecting
  std::string m_status;       // the service's part of STATUS=, the broker's is added

  uint16_t m_pages[2][regmap::kPageWords] = {};
  bool m_pagesRead = false;      // both pages came from the sensor at least once
  LiveSample m_newest;           // the newest raw-values reply; sequence 0: none yet
  double m_pollingSince = -1.0;  // when the polling loop last began
};
