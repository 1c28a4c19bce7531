#include "platform/signals.h"

#include <QCoreApplication>
#include <QTimer>
#include <csignal>

#include "platform/ui_backend.h"

namespace {
volatile std::sig_atomic_t g_signalled = 0;
int g_panel = 0;
void (*g_call)() = nullptr;
extern "C" void onSignal(int) { g_signalled = 1; }

void closePanel() { CurrentUiBackend().RaisePanelClose(g_panel); }

void watchSignals() {
  static QTimer* poll = nullptr;
  if (poll) return;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  // A closed terminal or session (ssh gone, terminal window shut) ends the tool as cleanly.
  std::signal(SIGHUP, onSignal);
  // A signal handler may only set a flag; the event loop turns it into the call.
  poll = new QTimer(QCoreApplication::instance());
  QObject::connect(poll, &QTimer::timeout, []() {
    if (g_signalled) {
      g_signalled = 0;
      if (g_call) g_call();
    }
  });
  poll->start(50);
}
}  // namespace

void CloseOnTerminationSignals(int panel) {
  g_panel = panel;
  g_call = closePanel;
  watchSignals();
}

void CallOnTerminationSignals(void (*call)()) {
  g_call = call;
  watchSignals();
}
