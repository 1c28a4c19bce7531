/*
 * Runs the window's MQTT publishing from file-scope state: one publisher, a status timer, a
 * session password and the reason publishing could not start. Settings are kept as string keys,
 * with booleans as "1" or "0". StartBrokerPublishing stops any publisher, creates the timer and
 * initialises the MQTT library on first use, then calls startWith at once when a password is at
 * hand or not needed, otherwise after an asynchronous keychain read. startWith parses the stored
 * texts, builds the configuration and starts and attaches a publisher; each failure goes to
 * g_problem, which the status text shows instead of the counts.
 */
#include "app/broker_publish.h"

#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/broker_keychain.h"
#include "app/state_badges.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "publish/broker_config.h"
#include "publish/mqtt_publisher.h"
#include "publish/sensor_identity.h"
#include "state/controls.h"
#include "state/globals.h"

namespace {

constexpr const char* kEnabledKey = "mqtt/enabled";
constexpr const char* kUrlKey = "mqtt/url";
constexpr const char* kUserKey = "mqtt/user";
constexpr const char* kCaKey = "mqtt/caFile";
constexpr const char* kIdKey = "mqtt/sensorId";
constexpr const char* kRateKey = "mqtt/rateHz";
constexpr const char* kDiscoveryKey = "mqtt/homeAssistantDiscovery";
constexpr const char* kRememberKey = "mqtt/rememberPassword";
// The status is refreshed twice a second, and only while a publisher runs.
constexpr int kStatusEveryMs = 500;

std::unique_ptr<MqttPublisher> g_publisher;
std::unique_ptr<QTimer> g_statusTimer;
std::string g_sessionPassword;
// Set once a password is given in this session; from then on StartBrokerPublishing no longer reads
// the keychain.
bool g_havePassword = false;
std::string g_problem;  // why publishing could not start, for the status text
unsigned g_attempt = 0;  // a keychain answer for an older start is ignored
// The tone last applied, so the badge is only restyled when the tone changes.
BadgeTone g_toneShown = BadgeTone::Plain;

void showStatus() {
  if (pHandle <= 0) return;
  // A text too long for the badge is cut: the whole text is in its tooltip.
  const std::string text = BrokerStatusText();
  // Green while connected, amber while the broker is down or publishing could not start.
  const bool connected = g_publisher && g_publisher->counts().connected;
  const bool off = !g_publisher && g_problem.empty();
  // A running but disconnected publisher, or any problem text including "reading the password",
  // gives Waiting; no publisher and no problem gives Plain.
  const BadgeTone tone = connected ? BadgeTone::Good : off ? BadgeTone::Plain : BadgeTone::Waiting;
  if (tone != g_toneShown) {
    g_toneShown = tone;
    SetBadgeTone(PANEL_TXTMqttStatus, tone);
  }
  SetCtrlVal(pHandle, PANEL_TXTMqttStatus, text.c_str());
  SetCtrlAttribute(pHandle, PANEL_TXTMqttStatus, ATTR_TOOLTIP, text.c_str());
}

void startWith(const BrokerSettings& s, const PasswordSources& sources) {
  PublisherConfig config;
  publish::BrokerOptions options;
  publish::BrokerField field;
  std::string error;
  if (!publish::ParseBrokerOptions(s.texts(), &options, &field, &error)) {
    // Failures are named by the field's option key, as on the command line, e.g. "MQTT: <key>:
    // <reason>".
    g_problem = std::string("MQTT: ") + publish::BrokerFieldKey(field) + ": " + error;
    showStatus();
    return;
  }
  if (!BuildPublisherConfig(options, BrokerPassword(sources), s.haDiscovery, &config, &error)) {
    g_problem = "MQTT: mqtt-ca: " + error;
    showStatus();
    return;
  }
  g_publisher = std::make_unique<MqttPublisher>();
  // On failure the publisher is dropped, so a null g_publisher always means nothing publishes,
  // which the status text and tone rely on.
  if (!g_publisher->start(config, CurrentSensorIdentity(), &error)) {
    g_publisher.reset();
    g_problem = "MQTT: " + error;
  } else {
    g_publisher->attach();
    // The timer is started only here, after a successful start and attach.
    g_statusTimer->start(kStatusEveryMs);
  }
  showStatus();
}

void stopPublisher() {
  // Bumped first, so a keychain answer still pending from an earlier start is ignored.
  ++g_attempt;
  // Nothing to tell while nothing publishes: the window is not woken for it.
  if (g_statusTimer) g_statusTimer->stop();
  if (g_publisher) {
    g_publisher->stop();
    g_publisher.reset();
  }
}

}  // namespace

BrokerSettings LoadBrokerSettings() {
  BrokerSettings s;
  // Any stored text other than "1", or a missing key, reads as false.
  s.enabled = LoadSetting(kEnabledKey) == "1";
  s.url = LoadSetting(kUrlKey);
  s.user = LoadSetting(kUserKey);
  s.caFile = LoadSetting(kCaKey);
  s.sensorId = LoadSetting(kIdKey);
  // The rate falls back to "5", the field's default, when the key is missing.
  s.rate = LoadSetting(kRateKey, s.rate);
  s.haDiscovery = LoadSetting(kDiscoveryKey) == "1";
  s.rememberPassword = LoadSetting(kRememberKey) == "1";
  return s;
}

void StoreBrokerSettings(const BrokerSettings& s) {
  StoreSetting(kEnabledKey, s.enabled ? "1" : "0");
  StoreSetting(kUrlKey, s.url);
  StoreSetting(kUserKey, s.user);
  StoreSetting(kCaKey, s.caFile);
  StoreSetting(kIdKey, s.sensorId);
  StoreSetting(kRateKey, s.rate);
  StoreSetting(kDiscoveryKey, s.haDiscovery ? "1" : "0");
  StoreSetting(kRememberKey, s.rememberPassword ? "1" : "0");
}

void SetSessionPassword(const std::string& password) {
  g_sessionPassword = password;
  g_havePassword = true;
}

void StartBrokerPublishing() {
  stopPublisher();
  // Absent on the first start and after StopBrokerPublishing, so the library is initialised again
  // together with the new timer.
  if (!g_statusTimer) {
    MqttLibraryInit();
    g_statusTimer = std::make_unique<QTimer>();
    QObject::connect(g_statusTimer.get(), &QTimer::timeout, [] { showStatus(); });
  }
  const BrokerSettings s = LoadBrokerSettings();
  g_problem.clear();
  // Off or without an address: the old problem is cleared, so the status shows "MQTT off" with the
  // plain tone.
  if (!s.enabled || s.url.empty()) {
    showStatus();
    return;
  }
  const unsigned attempt = ++g_attempt;
  // The keychain is skipped when this session has a password, when there is no user name, or when
  // nothing was remembered; sources then hold only the session password, if any.
  if (g_havePassword || s.user.empty() || !s.rememberPassword) {
    PasswordSources sources;
    if (g_havePassword) sources.given = g_sessionPassword;
    startWith(s, sources);
    return;
  }
  g_problem = "MQTT: reading the password";
  showStatus();
  ReadBrokerPassword(s.url, s.user, [s, attempt](bool ok, const std::string& password,
                                                 const std::string& error) {
    // The settings and attempt are copied into the callback; a stop or newer start since then
    // changes g_attempt and the answer is dropped.
    if (attempt != g_attempt) return;
    g_problem.clear();
    if (!ok) g_problem = "MQTT: no password from the keychain (" + error + ")";
    PasswordSources sources;
    sources.keychain = password;
    if (ok) startWith(s, sources);
    else showStatus();
  });
}

void StopBrokerPublishing() {
  stopPublisher();
  // The timer goes while the event loop is still there; the next start makes a new one.
  if (g_statusTimer) {
    g_statusTimer.reset();
    // The timer is destroyed before the library is cleaned up.
    MqttLibraryCleanup();
  }
  g_problem.clear();
}

std::string BrokerStatusText() {
  // A problem takes precedence over the counts, even the interim "reading the password".
  if (!g_problem.empty()) return g_problem;
  if (!g_publisher) return "MQTT off";
  const PublisherCounts c = g_publisher->counts();
  char text[96];
  // Ninety-six bytes hold the longest line; e.g. "MQTT connected, 3 queued, 0 lost".
  std::snprintf(text, sizeof text, "MQTT %s, %lld queued, %lld lost",
                c.connected ? "connected" : "not connected", c.queued, c.lost);
  return text;
}
