// The broker dialog behind "MQTT broker...": where to publish, as whom, under which sensor id
// and how often. Built in code; the settings are remembered, the password only in the system
// keychain and only when the user ticks "Remember".
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/broker_keychain.h"
#include "app/broker_publish.h"
#include "core/publish_format.h"
#include "link/exchange.h"
#include "platform/ui.h"
#include "publish/sensor_identity.h"

namespace {

QLineEdit* edit(QWidget* parent, const char* name, const std::string& text, const QString& hint) {
  auto* e = new QLineEdit(QString::fromStdString(text), parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setPlaceholderText(hint);
  return e;
}

}  // namespace

ORVEX_CALLBACK(CC_BTNMqtt) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  const BrokerSettings old = LoadBrokerSettings();

  QDialog dialog(QApplication::activeWindow());
  dialog.setObjectName(QStringLiteral("BrokerDialog"));
  dialog.setWindowTitle(QStringLiteral("Publish to an MQTT broker"));
  auto* form = new QFormLayout(&dialog);
  auto* enabled =
      new QCheckBox(QStringLiteral("Publish the live values of the run loop"), &dialog);
  enabled->setObjectName(QStringLiteral("mqttEnabled"));
  enabled->setChecked(old.enabled);
  form->addRow(enabled);
  QLineEdit* url = edit(&dialog, "mqttUrl", old.url, QStringLiteral("mqtt://broker:1883/plant/line3"));
  form->addRow(QStringLiteral("Broker"), url);
  QLineEdit* user = edit(&dialog, "mqttUser", old.user, QStringLiteral("anonymous"));
  form->addRow(QStringLiteral("User"), user);
  QLineEdit* password = edit(&dialog, "mqttPassword", "",
                             old.rememberPassword ? QStringLiteral("(kept in the keychain)")
                                                  : QString());
  password->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("Password"), password);
  auto* remember = new QCheckBox(QStringLiteral("Remember the password in the system keychain"),
                                 &dialog);
  remember->setObjectName(QStringLiteral("mqttRemember"));
  remember->setChecked(old.rememberPassword);
  form->addRow(remember);
  QLineEdit* ca =
      edit(&dialog, "mqttCa", old.caFile, QStringLiteral("mqtts: the system's CA certificates"));
  auto* browse = new QPushButton(QStringLiteral("..."), &dialog);
  QObject::connect(browse, &QPushButton::clicked, [&] {
    const QString file = QFileDialog::getOpenFileName(&dialog, QStringLiteral("CA certificate"),
                                                      ca->text(), QStringLiteral("*.crt *.pem"));
    if (!file.isEmpty()) ca->setText(file);
  });
  auto* caRow = new QHBoxLayout;
  caRow->addWidget(ca);
  caRow->addWidget(browse);
  form->addRow(QStringLiteral("CA file"), caRow);
  QLineEdit* id = edit(&dialog, "mqttId", old.sensorId,
                       QString::fromStdString(publish::DefaultSensorId(CurrentSensorIdentity())));
  form->addRow(QStringLiteral("Sensor id"), id);
  auto* rate = new QDoubleSpinBox(&dialog);
  rate->setObjectName(QStringLiteral("mqttRate"));
  rate->setRange(0, 1000);
  rate->setDecimals(1);
  rate->setSuffix(QStringLiteral(" Hz"));
  rate->setSpecialValueText(QStringLiteral("every reply"));
  rate->setValue(old.rateHz);
  form->addRow(QStringLiteral("At most"), rate);
  auto* discovery = new QCheckBox(
      QStringLiteral("Announce the values for Home Assistant (MQTT discovery)"), &dialog);
  discovery->setObjectName(QStringLiteral("mqttHaDiscovery"));
  discovery->setChecked(old.haDiscovery);
  form->addRow(discovery);
  auto* problem = new QLabel(&dialog);
  problem->setObjectName(QStringLiteral("mqttProblem"));
  problem->setWordWrap(true);
  form->addRow(problem);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, [&] {
    publish::BrokerUrl parsed;
    std::string why;
    if (enabled->isChecked() && !publish::ParseBrokerUrl(url->text().toStdString(), &parsed, &why))
      return problem->setText(QString::fromStdString(why));
    if (!id->text().isEmpty() && !publish::IsValidSensorId(id->text().toStdString()))
      return problem->setText(QStringLiteral("The sensor id may hold only A-Z a-z 0-9 - _ ."));
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return 0;

  BrokerSettings s;
  s.enabled = enabled->isChecked();
  s.url = url->text().trimmed().toStdString();
  s.user = user->text().trimmed().toStdString();
  s.caFile = ca->text().trimmed().toStdString();
  s.sensorId = id->text().trimmed().toStdString();
  s.rateHz = rate->value();
  s.haDiscovery = discovery->isChecked();
  s.rememberPassword = remember->isChecked();
  StoreBrokerSettings(s);
  const std::string typed = password->text().toStdString();
  if (!typed.empty()) SetSessionPassword(typed);
  if (s.rememberPassword && !typed.empty()) {
    WriteBrokerPassword(s.url, s.user, typed,
                        [](bool ok, const std::string&, const std::string& error) {
                          if (!ok) ShowText(("Password not kept in the keychain: " + error).c_str());
                        });
  } else if (!s.rememberPassword && old.rememberPassword) {
    DeleteBrokerPassword(old.url, old.user);
  }
  StartBrokerPublishing();
  return 0;
}
