// orvex-zevord: one ORVEX sensor as a service (see --help).
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "params/start_up.h"
#include "platform/headless/headless_ui.h"
#include "publish/mqtt_publisher.h"
#include "serve/sensor_service.h"
#include "serve/service_log.h"
#include "serve/service_options.h"
#include "platform/signals.h"

namespace {
SensorService* g_service = nullptr;
void onTerminate() {
  if (g_service) g_service->terminate();
}
void onReload() {
  if (g_service) g_service->reload();
}
}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  ParsedCommandLine line = ParseServiceCommandLine(args);
  if (line.help) {
    std::fputs(ServiceHelpText().c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::printf("orvex-zevord (ORVEX-Zevor Version 3.0)\n");
    return 0;
  }
  if (!line.error.empty()) {
    std::fprintf(stderr, "orvex-zevord: %s (see orvex-zevord --help)\n", line.error.c_str());
    return 2;
  }
  ServiceOptions options = line.options;
  std::string error;
  if (!options.configFile.empty() &&
      !LoadServiceConfig(options.configFile, line.given, &options, &error)) {
    LogLine(kLogError, "%s", error.c_str());
    return 2;
  }
  PublisherConfig broker;
  if (!CheckServiceOptions(options, &error) || !ServicePublisherConfig(options, &broker, &error)) {
    LogLine(kLogError, "%s", error.c_str());
    return 2;
  }

  // Qt's own event dispatcher: leaner per wake-up than GLib's, and a service needs nothing of
  // GLib's main loop.
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
  QCoreApplication app(argc, argv);
  // No window: what the logic shows is recorded, nothing is drawn.
  UseHeadlessUserInterface();
  MqttLibraryInit();
  int status = 0;
  {
    SensorService service(options, line.given);
    g_service = &service;
    if (!WatchSignals(onTerminate, onReload)) {
      LogLine(kLogError, "cannot watch the termination signals");
      return 1;
    }
    status = service.run();
    g_service = nullptr;
  }
  MqttLibraryCleanup();
  return status;
}
