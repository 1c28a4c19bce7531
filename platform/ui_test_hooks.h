// Test and benchmark access to the user-interface layer: scripted pop-up answers,
// raising control events as a user would, and the widgets behind the ids.
#pragma once
#include <functional>
#include <string>

class QWidget;
class QCustomPlot;

void PushConfirmAnswer(int answer);
void PushFileSelectAnswer(int result, const std::string& path);
int PendingPopupAnswers();
// The arguments of the last pop-up of each kind (confirm: title and message in title/text;
// file select: title, proposed name in text, filters, button label) and how many were asked.
// The file dialog also keeps the folder it was asked to open in.
struct PopupCall { std::string title, text, filters; int button = -1; int count = 0; std::string directory; };
PopupCall LastConfirmPopup();
PopupCall LastFileSelectPopup();
PopupCall LastMessagePopup();

// Hands every text the tool puts into a text control to `watcher` as it is set, so that a test
// sees texts that stand for a moment only; an empty function stops it.
using TextWatcher = std::function<void(int panel, int control, const std::string& text)>;
void WatchCtrlTexts(TextWatcher watcher);

// The rest needs the window: the widgets backend (platform/widgets/) provides it.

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
// How often a strip chart has been given its traces (PlotStripTraces, not while paused).
long StripChartDraws(int panel, int control);
// Fusion style with a dark palette for the whole application (what ORVEX_PALETTE=dark does at
// start-up); panels loaded afterwards pick their colours from it.
void UseDarkPalette();
// Frees every panel and forgets the control table (between tests).
void ResetUserInterface();
