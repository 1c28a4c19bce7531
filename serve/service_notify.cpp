/*
 * Passes readiness, status text, stopping, reloading and watchdog pings to systemd through
 * sd_notify, and reads the watchdog interval it asks for.
 */
#include "serve/service_notify.h"

#include <systemd/sd-daemon.h>

#include <cstdint>

void NotifyReady(const std::string& status) {
  const std::string text = "READY=1\nSTATUS=" + status;
  sd_notify(0, text.c_str());
}

void NotifyStatus(const std::string& status) {
  const std::string text = "STATUS=" + status;
  sd_notify(0, text.c_str());
}

void NotifyStopping() { sd_notify(0, "STOPPING=1"); }
void NotifyReloading() { sd_notify(0, "RELOADING=1"); }

double WatchdogInterval() {
  uint64_t usec = 0;
  // The interval comes back in microseconds: 30000000 becomes 30.0 seconds. Zero or a negative
  // result means no watchdog, so 0.0.
  if (sd_watchdog_enabled(0, &usec) <= 0) return 0.0;
  return static_cast<double>(usec) / 1e6;
}

void NotifyWatchdog() { sd_notify(0, "WATCHDOG=1"); }
