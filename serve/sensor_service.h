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

#include "modbus/modbus_server.h"
#include "serve/service_options.h"
#include "web/page_server.h"

class MqttPublisher;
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

  // WebSource (serve/web_feed.cpp).
  WebServiceState webState() const override;
  bool webPages(uint16_t out[2][15]) const override;
  history::Reader* historyReader() const override { return m_history; }
  // The history store's read side for the page's chart, events and CSV; null: none kept.
  void setHistoryReader(history::Reader* reader) { m_history = reader; }

 private:
  static void onRawValues(void* self, const LiveSample& sample);
  bool startModbus();
  // Starts (or moves) the page server; false, with the old one kept, when it cannot listen.
  bool startWeb();
  void startPublisher();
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
  history::Reader* m_history = nullptr;
  std::unique_ptr<MqttPublisher> m_publisher;
  QTimer m_watchdog;
  QTimer m_wake;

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
