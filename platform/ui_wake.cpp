// Wake-ups and deferred calls on the event loop.
#include <QCoreApplication>
#include <QTimer>

#include "platform/ui.h"

void WakeUpAfter(double seconds) {
  // A timer whose only work is to end the wait of ProcessSystemEvents on time.
  const int ms = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0 + 0.999);
  QTimer::singleShot(ms, Qt::PreciseTimer, QCoreApplication::instance(), [] {});
}

void PostDeferredCall(void (*call)()) {
  if (!call) return;
  QTimer::singleShot(0, QCoreApplication::instance(), [call] { call(); });
}
