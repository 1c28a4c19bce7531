// The tests of the stack without a window: a QCoreApplication (no Qt Gui in the program), the
// headless user-interface backend, and a settings file of their own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/headless/headless_ui.h"
#include "platform/serial.h"
#include "platform/settings.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  UseHeadlessUserInterface();
  QTemporaryDir settingsDir;
  UseSettingsFile(settingsDir.filePath(QStringLiteral("settings.ini")).toStdString());
  SetComPortSource([] { return std::vector<ComPortInfo>(); });
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
