// The window is laid out: at its least size every control is whole, the graphs and value groups
// take the room a larger window gives, the window fits the screen (scrolling where the screen
// is too small, as at scale 2 on a 1600x1000 screen), and Tab follows the layout. These tests
// run twice: on a 1920x1200 screen, and at QT_SCALE_FACTOR=2 on a 1600x1000 screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "app/page_switch.h"
#include "state/controls.h"
#include "state/globals.h"
#include "platform/ui.h"
#include "tests/support/tool_fixture.h"

namespace {

class Layout : public ToolFixture {
 protected:
  QWidget* window() const { return PanelWidget(pHandle); }
  QScrollArea* scroll() const { return window()->findChild<QScrollArea*>(); }
  QRect screenRoom() const { return window()->screen()->availableGeometry(); }
  // Whether the window at its least size holds everything with nothing scrolled.
  bool screenHoldsEverything() const {
    const QSize content = scroll()->widget()->minimumSizeHint();
    const QSize least = window()->minimumSize();
    return least.height() - scroll()->height() + content.height() <= least.height() &&
           content.width() <= least.width();
  }
  void resizeTo(QSize size) {
    window()->resize(size);
    QApplication::processEvents();
    if (window()->layout()) window()->layout()->activate();
    scroll()->widget()->layout()->activate();
  }
  // Every control of the main panel and of the page on show, with its widget.
  std::vector<std::pair<std::string, QWidget*>> shownControls() const {
    int count = 0;
    const CtrlDef* defs = ControlTable(&count);
    std::vector<std::pair<std::string, QWidget*>> out;
    for (int i = 0; i < count; ++i) {
      const int panel = defs[i].resource == PANEL   ? pHandle
                        : defs[i].resource == PARA1 ? pPara1
                        : defs[i].resource == PARA2 ? pPara2
                        : defs[i].resource == CALIB ? pCalib
                                                    : 0;
      QWidget* w = panel ? CtrlWidget(panel, defs[i].id) : nullptr;
      if (w && w->isVisibleTo(window())) out.emplace_back(defs[i].name, w);
    }
    return out;
  }
  // Calls `check` on each page, with the video graph and then the strip chart on show.
  template <class F>
  void onEveryView(F check) {
    for (int page : {1, 2, 3}) {
      for (bool strip : {false, true}) {
        SCOPED_TRACE(std::string("page ") + std::to_string(page) + (strip ? ", strip chart" : ", video"));
        ShowPage(page);
        SetCtrlAttribute(pHandle, PANEL_GRAPHVideo, ATTR_VISIBLE, strip ? 0 : 1);
        SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_VISIBLE, strip ? 1 : 0);
        resizeTo(window()->size());
        check();
      }
    }
  }
};

TEST_F(Layout, TheWindowAndItsLeastSizeFitTheScreen) {
  const QRect room = screenRoom();
  EXPECT_TRUE(room.contains(window()->frameGeometry())) << "the window at start";
  EXPECT_LE(window()->minimumWidth(), room.width());
  EXPECT_LE(window()->minimumHeight(), room.height());
  // The least size, frame included, fits a 1366x768 screen with a task bar.
  const QSize frame = window()->frameGeometry().size() - window()->size();
  EXPECT_LE(window()->minimumWidth() + frame.width(), 1366);
  EXPECT_LE(window()->minimumHeight() + frame.height(), 740);
  // At scale 2 on a 1600x1000 screen the window cannot show everything: it scrolls instead.
  resizeTo(window()->minimumSize());
  const QSize content = scroll()->widget()->size();
  const QSize viewport = scroll()->viewport()->size();
  if (!screenHoldsEverything()) {
    EXPECT_TRUE(content.width() > viewport.width() || content.height() > viewport.height());
  }
}

TEST_F(Layout, AtTheLeastSizeNoControlIsCutOff) {
  resizeTo(window()->minimumSize());
  QWidget* content = scroll()->widget();
  EXPECT_GE(content->width(), content->minimumSizeHint().width());
  EXPECT_GE(content->height(), content->minimumSizeHint().height());
  const bool whole = screenHoldsEverything();
  onEveryView([&] {
    for (const auto& [name, w] : shownControls()) {
      SCOPED_TRACE(name);
      // Inside the panel (scrolled into reach where the screen is too small; the header
      // strip stays above the scrolled part) ...
      QWidget* holder = content->isAncestorOf(w) ? content : window();
      const QRect inHolder(w->mapTo(holder, QPoint(0, 0)), w->size());
      EXPECT_TRUE(holder->rect().contains(inHolder)) << "reaches past the panel";
      // ... not clipped by its group or page ...
      const QWidget* up = w->parentWidget();
      EXPECT_TRUE(up->rect().contains(w->geometry())) << "cut off by " << up->objectName().toStdString();
      // ... not squeezed below what it needs to show its text ...
      const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
      if (least.isValid() && !w->inherits("QCustomPlot")) {
        EXPECT_GE(w->width(), least.width());
        EXPECT_GE(w->height(), least.height());
      }
      // ... and, when the screen is large enough, all in view at once.
      if (whole) {
        const QRect inWindow(w->mapTo(window(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(window()->rect().contains(inWindow)) << "outside the window";
        EXPECT_EQ(w->visibleRegion().boundingRect(), w->rect()) << "partly hidden";
      }
    }
  });
}

// As the window opens, where the screen has the room, everything is in view at once with no
// scroll bar; opening the message history then (the window grows as far as the screen allows)
// forces no scroll bar either and cuts off no button (Send was cut by a scroll bar).
TEST_F(Layout, AtTheStartSizeEverythingIsInView) {
  const QSize start = window()->size();
  for (int history : {0, 1}) {
    SCOPED_TRACE(history ? "history open" : "history closed");
    resizeTo(start);
    SetCtrlVal(pHandle, PANEL_TOGGBTN_Messages, history);
    SetCtrlAttribute(pHandle, PANEL_PANEMessages, ATTR_VISIBLE, history);
    resizeTo(window()->size());  // as large as opening the history made it
    const QSize content = scroll()->widget()->minimumSizeHint();
    const int outside = window()->height() - scroll()->height();
    if (content.height() + outside > screenRoom().height() || content.width() > screenRoom().width())
      continue;  // a small screen (as at scale 2): the window scrolls
    onEveryView([&] {
      EXPECT_FALSE(scroll()->horizontalScrollBar()->isVisible());
      EXPECT_FALSE(scroll()->verticalScrollBar()->isVisible());
      for (const auto& [name, w] : shownControls()) {
        SCOPED_TRACE(name);
        const QRect inWindow(w->mapTo(window(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(window()->rect().contains(inWindow)) << "outside the window";
        EXPECT_EQ(w->visibleRegion().boundingRect(), w->rect()) << "partly hidden";
      }
    });
  }
  SetCtrlAttribute(pHandle, PANEL_PANEMessages, ATTR_VISIBLE, 0);
  SetCtrlVal(pHandle, PANEL_TOGGBTN_Messages, 0);
}

TEST_F(Layout, GraphsAndValueGroupsGrowWithTheWindow) {
  const QSize large(1580, 980);
  if (screenRoom().width() < large.width() || screenRoom().height() < large.height())
    GTEST_SKIP() << "the screen is smaller than the large window";
  struct Grower {
    const char* name;
    bool wider, taller;
  } const growers[] = {
      {"GRAPHVideo", true, true}, {"STRIPRaw", true, true},  {"GRAPHBar", true, true},
      {"GRPValues", true, false}, {"GRPStats", true, false},
      {"TXTStatus", true, false},
  };
  const auto sizes = [&] {
    std::vector<QSize> out;
    for (const Grower& g : growers) out.push_back(window()->findChild<QWidget*>(g.name)->size());
    return out;
  };
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_VISIBLE, 1);
  SetCtrlAttribute(pHandle, PANEL_GRAPHVideo, ATTR_VISIBLE, 0);
  resizeTo(window()->minimumSize());
  std::vector<QSize> small = sizes();
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_VISIBLE, 0);
  SetCtrlAttribute(pHandle, PANEL_GRAPHVideo, ATTR_VISIBLE, 1);
  resizeTo(window()->minimumSize());
  small[0] = sizes()[0];
  resizeTo(large);
  std::vector<QSize> big = sizes();
  SetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_VISIBLE, 1);
  SetCtrlAttribute(pHandle, PANEL_GRAPHVideo, ATTR_VISIBLE, 0);
  resizeTo(large);
  big[1] = sizes()[1];
  for (size_t i = 0; i < std::size(growers); ++i) {
    SCOPED_TRACE(growers[i].name);
    if (growers[i].wider) {
      EXPECT_GT(big[i].width(), small[i].width() + 100);
    }
    if (growers[i].taller) {
      EXPECT_GT(big[i].height(), small[i].height() + 40);
    }
  }
}

// A wide window gives its room to the graphs, not to the number boxes: each stays near its
// label at a width its digits and unit need, and the measured value is the largest reading.
TEST_F(Layout, NumberBoxesKeepASensibleWidthInAWideWindow) {
  for (QSize size : {QSize(1580, 980), QSize(1900, 1060)}) {
    if (screenRoom().width() < size.width() || screenRoom().height() < size.height()) continue;
    SCOPED_TRACE(size.width());
    resizeTo(size);
    for (QWidget* w : window()->findChildren<QWidget*>()) {
      if (!w->inherits("NumericIndicator") && !w->inherits("QAbstractSpinBox")) continue;
      if (!w->isVisibleTo(window())) continue;
      EXPECT_LE(w->width(), 200) << w->objectName().toStdString();
      // ... and shows its whole value with its unit.
      EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
    }
  }
  const QFont main = CtrlWidget(pHandle, PANEL_NUMMvalue)->font();
  const QFont other = CtrlWidget(pHandle, PANEL_NUMLedge)->font();
  EXPECT_GT(QFontInfo(main).pixelSize(), QFontInfo(other).pixelSize());
}

// The status line changes with every exchange: a new text must not make the window lay itself
// out again (a label in the layout did, at every text, and during a loop the scroll area, its
// scroll bars and the whole window were then repainted with it); the text fills the room the
// layout gives the line.
TEST_F(Layout, ANewStatusTextLeavesTheWindowsLayoutAlone) {
  resizeTo(QSize(1580, 980));  // room to spare in the status line's row
  struct Counter : QObject {
    std::map<QObject*, int> layouts, paints;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::LayoutRequest) ++layouts[o];
      if (e->type() == QEvent::Paint) ++paints[o];
      return false;
    }
  } counter;
  QWidget* status = CtrlWidget(pHandle, PANEL_TXTStatus);
  QWidget* content = scroll()->widget();
  QApplication::processEvents();
  qApp->installEventFilter(&counter);
  for (const char* text : {"Waiting for Data[64] Block 0 ...", "Data[64] block received!",
                           "A much longer text than any the status line has shown before it"}) {
    SetCtrlVal(pHandle, PANEL_TXTStatus, text);
    QApplication::processEvents();
    QApplication::processEvents();
  }
  qApp->removeEventFilter(&counter);
  EXPECT_EQ(counter.layouts[content], 0);
  EXPECT_EQ(counter.layouts[content->parentWidget()], 0);  // the scroll area's viewport
  EXPECT_EQ(counter.paints[status], 3);
  EXPECT_EQ(counter.paints[scroll()], 0);
  EXPECT_EQ(status->geometry(), status->parentWidget()->rect());
  EXPECT_GE(status->width(), 260);
}

// Tab goes through the controls in reading order, through the page where the page sits.
TEST_F(Layout, TabFollowsTheLayout) {
  QApplication::setActiveWindow(window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
  CtrlWidget(pHandle, PANEL_DropDCom)->setFocus(Qt::TabFocusReason);
  std::vector<std::string> order;
  for (int i = 0; i < 40; ++i) {
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr);
    // The editor inside a spin box stands for its box.
    if (!f->objectName().isEmpty() || !f->parentWidget()) order.push_back(f->objectName().toStdString());
    else order.push_back(f->parentWidget()->objectName().toStdString());
    if (order.back() == "BTNStatReset") break;
    QTest::keyClick(f, Qt::Key_Tab);
  }
  const std::vector<std::string> expected = {
      "DropDCom", "RBTRam", "RBTEeprom", "RBTFile", "BTNGet", "BTNSend",
      // the first page, in its own reading order
      "RINGMode", "NEDITTolerance", "RINGAnalogMode", "BINSWSetting5", "BINSWSetting14",
      "NUMSetting11", "RINGSetting12", "RINGSetting16",
      "TOGGBTN_Para1", "TOGGBTN_Para2", "TOGGBTN_Calib", "BTNRun", "BTNVideo", "BTNStop",
      "ButtonTeach", "TOGGBTN_StripPause", "BTNStripReset", "RINGStripHistory", "BINSWStripZoom", "NUMSetpoint", "NEDITEdgeLeft", "NEDITEdgeRight",
      "BTNStatReset"};
  EXPECT_EQ(order, expected);
}

}  // namespace
