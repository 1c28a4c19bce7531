// One QApplication for every test of a program, on whatever platform QT_QPA_PLATFORM names
// (offscreen in CI).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <utility>

#include "platform/serial.h"
#include "platform/settings.h"
#include "platform/widgets/widgets_ui.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  UseWidgetsUserInterface();
  QApplication app(argc, argv);
  // No test reads or writes the user's own settings.
  QTemporaryDir settingsDir;
  const QString settingsFile = settingsDir.filePath(QStringLiteral("settings.ini"));
  UseSettingsFile(settingsFile.toStdString());
  ::testing::InitGoogleTest(&argc, argv);
  // Each test starts with nothing remembered: a page or port one test chose is not the next
  // test's start.
  struct ForgetSettings : ::testing::EmptyTestEventListener {
    explicit ForgetSettings(QString f) : file(std::move(f)) {}
    void OnTestStart(const ::testing::TestInfo&) override {
      QFile::remove(file);
      // Nor do the serial ports this machine happens to have show up in a test; a test of the
      // port list gives its own through the enumeration hook.
      SetComPortSource([] { return std::vector<ComPortInfo>(); });
    }
    QString file;
  };
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetSettings(settingsFile));
  return RUN_ALL_TESTS();
}
