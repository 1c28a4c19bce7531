// The broker dialog behind "MQTT broker...": where to publish, as whom, under which sensor id
// and how often. Built in code; the settings are remembered, the password only in the system
// keychain and only when the user ticks "Remember".
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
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
#include "publish/broker_config.h"
#include "publish/sensor_identity.h"

namespace {

// The parent owns the edit, so it is destroyed with the dialog when the callback returns; the
// object name lets the field be found by name.
QLineEdit* edit(QWidget* parent, const char* name, const std::string& text, const QString& hint) {
  auto* e = new QLineEdit(QString::fromStdString(text), parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setPlaceholderText(hint);
  return e;
}

// The dialog names a field by its label, as the command lines name it by its option.
std::string fieldLabel(publish::BrokerField field) {
  switch (field) {
    case publish::BrokerField::Url: return "Broker";
    case publish::BrokerField::User: return "User";
    case publish::BrokerField::CaFile: return "CA file";
    case publish::BrokerField::SensorId: return "Sensor id";
    case publish::BrokerField::Rate: return "At most (Hz)";
  }
  // Reached only for a value outside the listed enumerators, which then reads as the broker field.
  return "Broker";
}

}  // namespace

ORVEX_CALLBACK(CC_BTNMqtt) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  // Only a commit opens the dialog; every other event is ignored.
  if (event != EVENT_COMMIT) return 0;
  // The old settings fill the fields and are kept so that unticking Remember can delete the
  // keychain entry under the old address and user.
  const BrokerSettings old = LoadBrokerSettings();

  // A modal dialog on the stack, parented to the active window; all widgets below are its children
  // and live until the callback returns.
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
  // The field always starts empty, and the stored password is never loaded into it; the hint only
  // says the keychain holds one when Remember was ticked.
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
  // Capturing by reference is sound because the button can only fire during dialog.exec(), while
  // these locals live; a cancelled picker returns an empty name and leaves the field as it was.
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
  // A text, read by the same rule as --mqtt-rate: what the dialog takes, the command line and
  // the service take too.
  QLineEdit* rate = edit(&dialog, "mqttRate", old.rate, QStringLiteral("0: every reply"));
  form->addRow(QStringLiteral("At most (Hz)"), rate);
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
  // Cancel closes at once, while OK is wired only to the check below, which accepts the dialog
  // itself when every field passes.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The fields as the settings keep them; an empty rate is every reply, as its hint says.
  auto texts = [&] {
    BrokerSettings s;
    s.url = url->text().trimmed().toStdString();
    s.user = user->text().trimmed().toStdString();
    s.caFile = ca->text().trimmed().toStdString();
    s.sensorId = id->text().trimmed().toStdString();
    // Each field is trimmed, e.g. " 10 " becomes "10" and a blank rate becomes "0"; the password
    // is not taken here and is later used exactly as typed.
    s.rate = rate->text().trimmed().isEmpty() ? "0" : rate->text().trimmed().toStdString();
    return s;
  };
  QObject::connect(buttons, &QDialogButtonBox::accepted, [&] {
    const BrokerSettings given = texts();
    publish::BrokerOptions options;
    publish::BrokerField field;
    std::string why;
    // All fields are checked even when publishing is off; the failing field picks the label, e.g.
    // "At most (Hz): " followed by the reason.
    if (!publish::ParseBrokerOptions(given.texts(), &options, &field, &why))
      return problem->setText(QString::fromStdString(fieldLabel(field) + ": " + why));
    if (enabled->isChecked()) {
      if (options.url.empty())
        return problem->setText(QStringLiteral("Broker: give the broker's address to publish"));
      // The CA file is read now, not at the first connection that fails.
      PublisherConfig config;
      // Built with no password and without discovery, since only the CA file matters here; a
      // failure is shown against the CA file field.
      if (!BuildPublisherConfig(options, std::string(), false, &config, &why))
        return problem->setText(QString::fromStdString(
            fieldLabel(publish::BrokerField::CaFile) + ": " + why));
    }
    dialog.accept();
  });
  // Cancel, Escape or closing the window stores nothing and does not restart publishing.
  if (dialog.exec() != QDialog::Accepted) return 0;

  // The texts validated by the OK handler, read again now that the dialog has closed, with the
  // three check boxes added.
  BrokerSettings s = texts();
  s.enabled = enabled->isChecked();
  s.haDiscovery = discovery->isChecked();
  s.rememberPassword = remember->isChecked();
  // Stored before the restart below, because StartBrokerPublishing reads the settings back from
  // storage.
  StoreBrokerSettings(s);
  const std::string typed = password->text().toStdString();
  // An empty field keeps any password given earlier in this session.
  if (!typed.empty()) SetSessionPassword(typed);
  if (s.rememberPassword && !typed.empty()) {
    // Asynchronous and keyed by the new address and user; a failure is only reported, and the
    // password stays set for this session.
    WriteBrokerPassword(s.url, s.user, typed,
                        [](bool ok, const std::string&, const std::string& error) {
                          if (!ok) ShowText(("Password not kept in the keychain: " + error).c_str());
                        });
  } else if (!s.rememberPassword && old.rememberPassword) {
    // The entry was written under the old address and user, so those are used to delete it.
    DeleteBrokerPassword(old.url, old.user);
  }
  // Called even when publishing is now off, so that a running publisher stops and the status shows
  // it.
  StartBrokerPublishing();
  return 0;
}
