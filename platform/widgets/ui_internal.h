// Internal state of the user-interface layer, shared by its source files.
#pragma once
#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

#include "platform/ui.h"

class QCustomPlot;

namespace ui_internal {

struct Ctrl {
  QPointer<QWidget> widget;
  CtrlKind kind;
  CtrlCallbackPtr callback = nullptr;
  void* callbackData = nullptr;
};

struct Panel {
  QPointer<QWidget> widget;
  int resource = 0;
  int parent = 0;
  PanelCallbackPtr callback = nullptr;
  void* callbackData = nullptr;
  std::map<int, Ctrl> ctrls;
};

std::map<int, Panel>& panels();
Panel* panel(int handle);
Ctrl* ctrl(int panelHandle, int control);
// Calls the control's callback, if any, for one event.
void raise(int panelHandle, int control, int event);
// Calls the panel's callback for the close request.
void raiseClose(int panelHandle);
// Connects a control's widget signals to the events the tool acts on.
void connectEvents(int panelHandle, int control, Ctrl& c);
// Refreshes the text of a binary switch from its state and its on/off texts.
void refreshSwitchText(QWidget* w);
// Puts a page into the page area of its parent panel, if the parent has one ("pageHost"), with
// its controls in the tab order where the area sits; false when there is no such area.
bool placeInPageArea(QWidget* parent, QWidget* page);
// What a laid-out panel needs to show all its controls without scrolling.
QSize neededSize(QWidget* window);
// Gives a laid-out window its least size (what it needs, at most the screen) and keeps it on
// the screen.
void fitToScreen(QWidget* window);
// Makes a laid-out window as large as its controls now need, as far as the screen allows (never
// smaller), once a part of it ("growsWindow") is shown.
void growToNeed(QWidget* window);
// Forgets the graph state kept for a plot widget.
void forgetGraph(QCustomPlot* plot);

}  // namespace ui_internal
