// The window's publishing: the broker dialog sets it up, the run loop publishes to a real
// mosquitto broker on 127.0.0.1, the status text beside the button tells how it goes, and the
// password stays out of the remembered settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <map>

#include "app/broker_publish.h"
#include "platform/settings.h"
#include "state/controls.h"
#include "state/globals.h"
#include "tests/support/broker_option_cases.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_fixture.h"

namespace {

constexpr const char* kPassword = "hunter2-secret";

std::string brokerStatus() {
  char text[128] = "";
  GetCtrlVal(pHandle, PANEL_TXTMqttStatus, text, sizeof text);
  return text;
}

// Fills the broker dialog once it is up and presses OK (or Cancel).
void answerBrokerDialog(const std::string& url, const std::string& id, bool ok) {
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QCheckBox*>("mqttEnabled")->setChecked(true);
    dialog->findChild<QLineEdit*>("mqttUrl")->setText(QString::fromStdString(url));
    dialog->findChild<QLineEdit*>("mqttUser")->setText("line3");
    dialog->findChild<QLineEdit*>("mqttPassword")->setText(kPassword);
    dialog->findChild<QLineEdit*>("mqttId")->setText(QString::fromStdString(id));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
  });
}

class BrokerWindow : public PacedToolFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker.start(dir.file(""))) << ReadAll(dir.file("broker.log"));
    ASSERT_TRUE(subscriber.start(broker.port(), "plant/#"));
    // A settings file of this test's own, to read back whole.
    UseSettingsFile(dir.file("settings.ini"));
    PacedToolFixture::SetUp();
  }
  TempDir dir;
  TestBroker broker;
  TestSubscriber subscriber;
};

TEST_F(BrokerWindow, DialogStartsPublishingAndTheRunLoopFeedsIt) {
  EXPECT_EQ(brokerStatus(), "MQTT off");
  answerBrokerDialog(broker.url("plant"), "gui1", true);
  Click(pHandle, PANEL_BTNMqtt);
  EXPECT_TRUE(PumpUntil([&] {
    return brokerStatus().rfind("MQTT connected, 0 queued, 0 lost", 0) == 0;
  }, 20.0)) << brokerStatus();

  LoopDriver driver([&] {
    if (subscriber.payloads("plant/gui1/values").size() < 5) return false;
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  }, 30.0);
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed());
  // The start-up's identification reached `info`, firmware text included.
  const std::vector<std::string> info = subscriber.payloads("plant/gui1/info");
  ASSERT_FALSE(info.empty());
  EXPECT_NE(info.back().find("\"firmware\":\"ORVEX virtual sensor"), std::string::npos)
      << info.back();

  // Remembered for the next start, the password left out.
  const BrokerSettings kept = LoadBrokerSettings();
  EXPECT_TRUE(kept.enabled);
  EXPECT_EQ(kept.url, broker.url("plant"));
  EXPECT_EQ(kept.user, "line3");
  EXPECT_EQ(kept.sensorId, "gui1");
  EXPECT_FALSE(kept.rememberPassword);
  const std::string ini = ReadAll(dir.file("settings.ini"));
  EXPECT_NE(ini.find("gui1"), std::string::npos) << ini;
  EXPECT_EQ(ini.find(kPassword), std::string::npos) << ini;
}

TEST_F(BrokerWindow, BrokerAwayShowsInTheStatusTextAndCancelChangesNothing) {
  answerBrokerDialog(broker.url("plant"), "gui2", false);
  Click(pHandle, PANEL_BTNMqtt);
  EXPECT_EQ(brokerStatus(), "MQTT off");
  EXPECT_FALSE(LoadBrokerSettings().enabled);

  broker.stop();
  answerBrokerDialog(broker.url("plant"), "gui2", true);
  Click(pHandle, PANEL_BTNMqtt);
  EXPECT_TRUE(PumpUntil([&] { return brokerStatus().rfind("MQTT not connected", 0) == 0; }, 5.0))
      << brokerStatus();
}

// The dialog reads the broker's fields by the one rule every door shares: a refused value keeps
// the dialog open with the rule's message under the field's label and changes no setting; a
// taken one is remembered as typed. Publishing stays off, so no row waits on a network.
TEST_F(BrokerWindow, DialogTakesTheBrokerOptionsByTheSharedRule) {
  const std::map<std::string, const char*> widgetOf = {{"mqtt", "mqttUrl"},
                                                       {"mqtt-user", "mqttUser"},
                                                       {"mqtt-ca", "mqttCa"},
                                                       {"mqtt-id", "mqttId"},
                                                       {"mqtt-rate", "mqttRate"}};
  for (const BrokerOptionCase& c : BrokerOptionCases()) {
    SCOPED_TRACE(c.name);
    const BrokerSettings before = LoadBrokerSettings();
    std::string problem;
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QCheckBox*>("mqttEnabled")->setChecked(false);
      dialog->findChild<QLineEdit*>("mqttUrl")->setText(kCaseBrokerUrl);
      dialog->findChild<QLineEdit*>(widgetOf.at(c.key))->setText(QString::fromStdString(c.value));
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      buttons->button(QDialogButtonBox::Ok)->click();
      problem = dialog->findChild<QLabel*>("mqttProblem")->text().toStdString();
      stayedOpen = dialog->isVisible();
      if (stayedOpen) buttons->button(QDialogButtonBox::Cancel)->click();
    });
    Click(pHandle, PANEL_BTNMqtt);
    const BrokerSettings after = LoadBrokerSettings();
    const std::map<std::string, std::string> kept = {{"mqtt", after.url},
                                                     {"mqtt-user", after.user},
                                                     {"mqtt-ca", after.caFile},
                                                     {"mqtt-id", after.sensorId},
                                                     {"mqtt-rate", after.rate}};
    EXPECT_EQ(problem.find(kCasePassword), std::string::npos) << problem;
    if (!*c.message) {
      EXPECT_FALSE(stayedOpen) << problem;
      EXPECT_EQ(kept.at(c.key), c.value);
      continue;
    }
    EXPECT_TRUE(stayedOpen);
    EXPECT_NE(problem.find(c.message), std::string::npos) << problem;
    EXPECT_TRUE(after.texts().url == before.url && after.rate == before.rate &&
                after.user == before.user && after.sensorId == before.sensorId &&
                after.caFile == before.caFile)
        << "a refused dialog changed the settings";
  }
}

}  // namespace
