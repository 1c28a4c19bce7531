/*
 * Turns SIGTERM, SIGINT and SIGHUP into callbacks run from the Qt event loop. The handler writes
 * the signal number as one byte into a non-blocking pipe. A read notifier on the pipe's other end
 * calls drain, which runs reload and then terminate at most once per wake-up. Later calls to
 * WatchServiceSignals only swap the callbacks and keep the pipe and handlers.
 */
#include "serve/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace {

int g_pipe[2] = {-1, -1};
void (*g_terminate)() = nullptr;
void (*g_reload)() = nullptr;

extern "C" void onSignal(int number) {
  const char c = static_cast<char>(number);
  const ssize_t n = ::write(g_pipe[1], &c, 1);  // a full pipe already holds a wake-up
  (void)n;
}

void drain() {
  char caught[64];
  // At most 64 bytes per wake-up; any more stay in the pipe and make the notifier fire again.
  const ssize_t n = ::read(g_pipe[0], caught, sizeof caught);
  bool terminate = false, reload = false;
  for (ssize_t i = 0; i < n; ++i) {
    // Only SIGHUP means reload; every other byte counts as terminate, so a burst holding both runs
    // reload first.
    if (caught[i] == SIGHUP) reload = true;
    else terminate = true;
  }
  if (reload && g_reload) g_reload();
  if (terminate && g_terminate) g_terminate();
}

}  // namespace

bool WatchServiceSignals(void (*terminate)(), void (*reload)()) {
  g_terminate = terminate;
  g_reload = reload;
  // The pipe already exists, so only the callbacks change.
  if (g_pipe[0] >= 0) return true;
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read,
                                       QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] { drain(); });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP})
    if (sigaction(s, &action, nullptr) != 0) return false;
  return true;
}
