// Test and benchmark access to the user-interface layer: scripted pop-up answers,
// raising control events as a user would, and the widgets behind the ids.
#pragma once
#include <string>

class QWidget;
class QCustomPlot;

void PushConfirmAnswer(int answer);
void PushFileSelectAnswer(int result, const std::string& path);
int PendingPopupAnswers();

// Raises an event on a control exactly as the widget would for a user.
void SimulateCtrlEvent(int panel, int control, int event);
// Raises the close request of a panel.
void SimulatePanelClose(int panel);

QWidget* CtrlWidget(int panel, int control);
QWidget* PanelWidget(int panel);
QCustomPlot* CtrlPlot(int panel, int control);
// Coordinates of the rectangles now on a graph, in drawing order (x1, y1, x2, y2, colour).
struct PlottedRect { double x1, y1, x2, y2; int frameColor, fillColor; };
int GraphRectangles(int panel, int control, PlottedRect* out, int max);
int GraphPlotCount(int panel, int control);
// Frees every panel and forgets the control table (between tests).
void ResetUserInterface();
