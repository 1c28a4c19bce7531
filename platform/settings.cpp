/*
 * Reads and writes text settings through a new QSettings object on each call, on the INI file that
 * UseSettingsFile named or else on the user's own store. StoreSetting syncs at once, so a later
 * open sees the value.
 */
#include "platform/settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <memory>


namespace {

std::string g_file;  // INI file in use instead of the user's settings; empty: the user's

std::unique_ptr<QSettings> open() {
  if (!g_file.empty())
    return std::make_unique<QSettings>(QString::fromStdString(g_file), QSettings::IniFormat);
  return std::make_unique<QSettings>(QStringLiteral("ORVEX"), QStringLiteral("ORVEX-Zevor"));
}

}  // namespace

std::string LoadSetting(const char* key, const std::string& fallback) {
  const QVariant v = open()->value(QString::fromLatin1(key));
  // An invalid value means the key was never stored, so the fallback is returned.
  return v.isValid() ? v.toString().toStdString() : fallback;
}

void StoreSetting(const char* key, const std::string& value) {
  auto s = open();
  s->setValue(QString::fromLatin1(key), QString::fromStdString(value));
  s->sync();
}

void UseSettingsFile(const std::string& path) { g_file = path; }

std::string DefaultDocumentsFolder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // A reported documents path that does not exist on disk also falls back to the home folder.
  if (dir.isEmpty() || !QDir(dir).exists()) dir = QDir::homePath();
  return dir.toStdString();
}
