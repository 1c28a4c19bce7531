/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls from event handling. The handler writes the signal
 * number as one byte to a non-blocking pipe. A QSocketNotifier on the read end then runs drain,
 * which empties the pipe and calls the reload hook, then the terminate hook. The pipe and handlers
 * are set up only once; later calls only swap the hooks.
 */
#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "platform/ui_backend.h"

namespace {

int g_pipe[2] = {-1, -1};
void (*g_terminate)() = nullptr;
void (*g_reload)() = nullptr;
int g_panel = 0;
void (*g_call)() = nullptr;

extern "C" void onSignal(int number) {
  const int saved = errno;  // the interrupted code may be about to read errno
  const char c = static_cast<char>(number);
  const ssize_t n = ::write(g_pipe[1], &c, 1);  // a full pipe already holds a wake-up
  (void)n;
  errno = saved;
}

void drain() {
  char caught[64];
  bool terminate = false, reload = false;
  for (;;) {
    const ssize_t n = ::read(g_pipe[0], caught, sizeof caught);
    // On the empty non-blocking pipe read fails with EAGAIN, which ends the loop.
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (caught[i] == SIGHUP)
        reload = true;
      else
        terminate = true;
    }
  }
  // Signals that arrive together collapse into flags; when both are set, reload runs before
  // terminate.
  if (reload && g_reload) g_reload();
  if (terminate && g_terminate) g_terminate();
}

void closePanel() { CurrentUiBackend().RaisePanelClose(g_panel); }
void callBack() {
  if (g_call) g_call();
}

}  // namespace

bool WatchSignals(void (*terminate)(), void (*reload)()) {
  g_terminate = terminate;
  g_reload = reload;
  if (g_pipe[0] >= 0) return true;
  // The notifier needs the application object as its parent.
  if (!QCoreApplication::instance()) return false;
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return false;
  }
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read,
                                       QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] { drain(); });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  bool all = true;
  // Each signal is tried even after one fails, and the result is false if any failed.
  for (int s : {SIGTERM, SIGINT, SIGHUP}) all = sigaction(s, &action, nullptr) == 0 && all;
  return all;
}

bool CloseOnTerminationSignals(int panel) {
  g_panel = panel;
  return WatchSignals(closePanel, closePanel);
}

bool CallOnTerminationSignals(void (*call)()) {
  g_call = call;
  return WatchSignals(callBack, callBack);
}
