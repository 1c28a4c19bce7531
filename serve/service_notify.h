// The service manager's protocol through libsystemd: readiness, status text, watchdog. Does
// nothing when the service was not started by systemd (no NOTIFY_SOCKET).
#pragma once
#include <string>

void NotifyReady(const std::string& status);
void NotifyStatus(const std::string& status);
void NotifyStopping();
void NotifyReloading();
// The watchdog interval systemd asks for (WatchdogSec=); 0 when none.
double WatchdogInterval();
void NotifyWatchdog();
