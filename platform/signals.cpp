#include "platform/signals.h"

#include <QCoreApplication>
#include <QTimer>
#include <csignal>

#include "platform/ui_test_hooks.h"

namespace {
volatile std::sig_atomic_t g_signalled = 0;
int g_panel = 0;
extern "C" void onSignal(int) { g_signalled = 1; }
}  // namespace

void CloseOnTerminationSignals(int panel) {
  g_panel = panel;
  static QTimer* poll = nullptr;
  if (poll) return;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  // A signal handler may only set a flag; the event loop turns it into the close request.
  poll = new QTimer(QCoreApplication::instance());
  QObject::connect(poll, &QTimer::timeout, []() {
    if (g_signalled) {
      g_signalled = 0;
      SimulatePanelClose(g_panel);
    }
  });
  poll->start(50);
}
