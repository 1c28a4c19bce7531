// Panels that are laid out: pages placed in their parent's page area, and a window whose
// least size is what its controls need, but never more than the screen offers (its scroll
// area takes over then).
#include <QGridLayout>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

#include <vector>

#include "platform/widgets/ui_internal.h"

namespace ui_internal {

namespace {
// Moves the window, frame and all, back inside `room` where it sticks out.
void keepOnScreen(QWidget* window, const QRect& room) {
  QRect outer = window->frameGeometry();
  if (outer.right() > room.right()) outer.moveRight(room.right());
  if (outer.bottom() > room.bottom()) outer.moveBottom(room.bottom());
  if (outer.left() < room.left()) outer.moveLeft(room.left());
  if (outer.top() < room.top()) outer.moveTop(room.top());
  window->move(outer.topLeft());
}
}  // namespace

bool placeInPageArea(QWidget* parent, QWidget* page) {
  QWidget* area = nullptr;
  for (QWidget* w : parent->findChildren<QWidget*>())
    if (w->property("pageHost").toBool()) area = w;
  auto* grid = area ? qobject_cast<QGridLayout*>(area->layout()) : nullptr;
  if (!grid) return false;
  // Every page takes the same cell; only the page on show counts for the layout.
  grid->addWidget(page, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  // The tab order goes through the page where the page sits, not after the last control.
  // Children come in the order the layout file lists them, which is the reading order.
  std::vector<QWidget*> chain;
  for (QWidget* n : page->findChildren<QWidget*>()) {
    // The editor inside a spin box moves with its box.
    const QWidget* up = n->parentWidget();
    if ((n->focusPolicy() & Qt::TabFocus) && !(up && (up->focusPolicy() & Qt::TabFocus)))
      chain.push_back(n);
  }
  // Behind the control before the area, or behind the pages already placed in it (a
  // control without keyboard focus cannot hold a place in the tab order).
  QWidget* before = area->previousInFocusChain();
  while (before != area->window() && !(before->focusPolicy() & Qt::TabFocus))
    before = before->previousInFocusChain();
  if (QWidget* up = before->parentWidget(); up && (up->focusPolicy() & Qt::TabFocus)) before = up;
  for (QWidget* n : chain) {
    QWidget::setTabOrder(before, n);
    before = n;
  }
  return true;
}

QSize neededSize(QWidget* window) {
  // As if every scroll area were as large as what it holds.
  const auto areas = window->findChildren<QScrollArea*>();
  std::vector<QSize> least;
  for (QScrollArea* a : areas) {
    least.push_back(a->minimumSize());
    if (QWidget* inner = a->widget()) {
      const int frame = 2 * a->frameWidth();
      a->setMinimumSize(inner->minimumSizeHint().expandedTo(inner->minimumSize()) +
                        QSize(frame, frame));
    }
  }
  const QSize need = window->minimumSizeHint().expandedTo(window->QWidget::minimumSize());
  for (qsizetype i = 0; i < areas.size(); ++i) areas[i]->setMinimumSize(least[i]);
  return need;
}

void fitToScreen(QWidget* window) {
  if (!window->layout()) return;  // a panel of absolute geometry keeps its size
  const QScreen* screen = window->screen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  // The frame the window system adds (none before the window is first shown).
  const QSize frame = window->frameGeometry().size() - window->size();
  const QSize inside = room.size() - frame;
  // The least size, frame included, fits a 1366x768 screen with a task bar; below what the
  // controls need the scroll area takes over. Before the window is first shown its frame is
  // not known: a title bar is reckoned with.
  const QSize outerMost(1366, 740);
  const QSize frameOrTitle = frame.isEmpty() ? QSize(0, 30) : frame;
  const QSize need = neededSize(window);
  window->setMinimumSize(need.boundedTo(inside).boundedTo(outerMost - frameOrTitle));
  // It opens as large as its controls need, where the screen has the room.
  window->resize(window->size().expandedTo(need).boundedTo(inside));
  // Kept on the screen: a window restored from a larger screen comes back onto this one.
  keepOnScreen(window, room);
}

void growToNeed(QWidget* window) {
  if (!window->layout() || !window->isWindow()) return;
  const QScreen* screen = window->screen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QSize frame = window->frameGeometry().size() - window->size();
  const QSize inside = room.size() - frame;
  const QSize grown = window->size().expandedTo(neededSize(window).boundedTo(inside));
  if (grown == window->size()) return;
  window->resize(grown);
  keepOnScreen(window, room);
}

}  // namespace ui_internal
