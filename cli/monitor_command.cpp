// monitor: the run loop without a window, every raw-values reply as one CSV line.
#include <cstdio>
#include <string>

#include "state/globals.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/session.h"
#include "link/exchange.h"
#include "link/identification.h"
#include "link/trace.h"
#include "publish/broker_config.h"
#include "publish/mqtt_publisher.h"
#include "publish/sensor_identity.h"
#include "monitor/raw_recorder.h"
#include "monitor/run_loop.h"
#include "platform/signals.h"
#include "platform/timing.h"

namespace cli {

namespace {

struct Limits {
  double seconds = 0.0;
  long long count = 0;
  double startedAt = 0.0;
  const RawRecorder* recorder = nullptr;
  bool reached = false;
};

bool g_interrupted = false;

void onInterrupt() {
  g_interrupted = true;
  RequestStop();
}

// Runs after the recorder's own listener for the same reply: the last line is written first.
void checkLimits(void* context, const LiveSample&) {
  auto* l = static_cast<Limits*>(context);
  const bool enough = (l->count > 0 && l->recorder->rows() >= l->count) ||
                      (l->seconds > 0 && Timer() - l->startedAt >= l->seconds);
  if (enough && !l->reached) {
    l->reached = true;
    RequestStop();
  }
}

constexpr int kFirmwareBytes = 72;
constexpr double kStepGap = 0.1;  // seconds between two requests, as the start-up keeps them

// Identifies the sensor (the `info` topic and the default id) and starts publishing. The
// broker need not be up: the publisher connects by itself.
int startPublisher(const Options& o, const PublisherConfig& config, MqttPublisher* publisher) {
  Pause(kStepGap);
  if (GetHARDWAREInfo() != 1) {
    Complain(o.command, std::string("no hardware information: ") + szStatus);
    return kExitTimeout;
  }
  Pause(kStepGap);
  if (GetVERSIONInfo() == kFirmwareBytes) KeepFirmwareText();
  MqttLibraryInit();
  std::string error;
  if (!publisher->start(config, CurrentSensorIdentity(), &error)) {
    Complain(o.command, "--mqtt: " + error);
    return kExitUsage;
  }
  return kExitOk;
}

}  // namespace

int RunMonitor(const Options& o) {
  // The broker's settings are checked whole before the port is opened: a CA file that cannot be
  // read is a usage error like a bad address, found at once.
  PublisherConfig config;
  if (!o.mqtt.url.empty()) {
    PasswordSources sources;
    sources.given = o.mqttPassword;
    std::string error;
    if (!BuildPublisherConfig(o.mqtt, BrokerPassword(sources), o.haDiscovery, &config, &error)) {
      Complain(o.command, "--mqtt-ca: " + error);
      return kExitUsage;
    }
  }
  Session session;
  if (const int status = session.open(o)) return status;
  MqttPublisher publisher;
  if (!o.mqtt.url.empty())
    if (const int status = startPublisher(o, config, &publisher)) return status;
  RawRecorder recorder;
  if (!recorder.open(o.csv)) {
    Complain(o.command, "cannot write " + o.csv + ": " + recorder.reason());
    return kExitBadFile;
  }
  // A failed write ends the run at once: the file ends on its last whole row.
  recorder.setFailureHandler([](void*) { RequestStop(); }, nullptr);
  Limits limits;
  limits.seconds = o.seconds;
  limits.count = o.count;
  limits.recorder = &recorder;
  limits.startedAt = Timer();
  recorder.attach();
  publisher.attach();
  AddRawValuesListener(checkLimits, &limits);
  g_interrupted = false;
  CallOnTerminationSignals(onInterrupt);

  PushRUN();

  RemoveRawValuesListener(checkLimits, &limits);
  recorder.close();
  bool brokerGotNothing = false;
  if (publisher.running()) {
    publisher.stop();
    const PublisherCounts c = publisher.counts();
    std::fprintf(stderr, "orvex-zevor monitor: mqtt %s: %lld sent, %lld lost, %lld not sent\n",
                 publisher.topic("").c_str(), c.sent, c.lost, c.queued);
    MqttLibraryCleanup();
    brokerGotNothing = c.sent == 0;
  }
  if (recorder.failed()) {
    Complain(o.command, "writing " + o.csv + " failed after " + std::to_string(recorder.rows()) +
                            " rows: " + recorder.reason());
    return kExitBadFile;
  }
  if ((limits.reached || g_interrupted) && brokerGotNothing) {
    // Publishing was asked for and nothing arrived (a broker that never answered, or refused).
    Complain(o.command, "--mqtt: no value reached the broker");
    return kExitBadFile;
  }
  // The traffic log's failure stopped the run (said on standard error when it happened).
  if (TraceFailed()) return kExitBadFile;
  if (limits.reached || g_interrupted) return kExitOk;
  Complain(o.command, "the sensor stopped answering (Timeout RS232-Line!)");
  return kExitTimeout;
}

}  // namespace cli
