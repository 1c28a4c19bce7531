#include "platform/view_pacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include "platform/ui_backend.h"

namespace {

constexpr qint64 kTickMs = 1000 / kViewDrawHz;

struct View {
  ViewDraw draw = nullptr;
  QPointer<QTimer> timer;  // goes with the application object
  qint64 drawnAt = -kTickMs;
  bool unseen = false;  // asked while no window was on the screen
};

// A handful of views: a fixed table, nothing allocated per reply.
constexpr int kViews = 8;
View g_views[kViews];

qint64 nowMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

void runDraw(View& v) {
  v.drawnAt = nowMs();
  v.unseen = false;
  v.draw();
}

// Whether any of the tool's windows is on the screen.
bool windowShown() { return CurrentUiBackend().WindowShown(); }

void ask(View& v);

// Draws the views that were asked for while no window was on the screen, once one is shown
// again.
void drawUnseen() {
  for (View& v : g_views)
    if (v.unseen) {
      v.unseen = false;
      ask(v);
    }
}

void watchForShownAgain() { CurrentUiBackend().WatchWindowsShown(drawUnseen); }

View* viewOf(ViewDraw draw, bool create) {
  View* free = nullptr;
  for (View& v : g_views) {
    if (v.draw == draw) return &v;
    if (!v.draw && !free) free = &v;
  }
  if (!create || !free) return nullptr;
  free->draw = draw;
  return free;
}

void ask(View& v) {
  if (!v.timer) {
    if (!QCoreApplication::instance()) {
      runDraw(v);
      return;
    }
    v.timer = new QTimer(QCoreApplication::instance());
    v.timer->setSingleShot(true);
    View* view = &v;
    QObject::connect(v.timer.data(), &QTimer::timeout, [view] { runDraw(*view); });
  }
  if (v.timer->isActive() || v.unseen) return;
  if (!windowShown()) {
    v.unseen = true;
    watchForShownAgain();
    return;
  }
  const qint64 wait = v.drawnAt + kTickMs - nowMs();
  v.timer->start(static_cast<int>(wait > 0 ? wait : 0));
}

}  // namespace

void DrawAtDisplayRate(ViewDraw draw) {
  if (!draw) return;
  View* v = viewOf(draw, true);
  if (!v) {  // more views than the table holds: drawn at once, as before pacing
    draw();
    return;
  }
  ask(*v);
}

void DrawNowIfPending(ViewDraw draw) {
  View* v = viewOf(draw, false);
  if (!v || !v->timer || !(v->timer->isActive() || v->unseen)) return;
  v->timer->stop();
  runDraw(*v);
}

bool ViewDrawPending(ViewDraw draw) {
  const View* v = viewOf(draw, false);
  return v && v->timer && (v->timer->isActive() || v->unseen);
}

void DrawAllPendingNow() {
  for (View& v : g_views)
    if (v.draw) DrawNowIfPending(v.draw);
}
