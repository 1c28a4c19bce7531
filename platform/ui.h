// User-interface operations the tool calls: panels from one layout file, controls by id,
// graphs, strip charts, pop-ups and the event loop. The event loop and the pop-ups' scripted
// answers need only Qt Core; everything else is carried out by the installed backend
// (ui_backend.h): Qt widgets and QCustomPlot for the window, a recording one without a window.
// Operations return 0 (or a handle) on success and a negative number on failure.
#pragma once
#include <cstdint>

// Control kinds, as the layout file must provide them.
enum CtrlKind {
  CTRL_TEXT_MSG,     // QLabel; a click on it is a commit (for a control with a callback)
  CTRL_RING,         // QComboBox; value = index
  CTRL_RADIO,        // QRadioButton; value 0/1
  CTRL_CHECKBOX,     // QCheckBox; value 0/1
  CTRL_BINARY,       // QCheckBox shown as a switch with on and off texts; value 0/1
  CTRL_TOGGLE,       // checkable QPushButton; value 0/1
  CTRL_COMMAND,      // QPushButton
  CTRL_NUMERIC,      // QSpinBox (integers) or QDoubleSpinBox (float, double)
  CTRL_SLIDE,        // QSlider
  CTRL_GRAPH,        // QCustomPlot
  CTRL_STRIPCHART,   // QCustomPlot used as a strip chart
  CTRL_DECORATION,   // QFrame
  CTRL_PICTURE,      // QLabel showing an image
  CTRL_GROUP,        // any widget grouping others
  CTRL_TEXT_BOX,     // QPlainTextEdit, read-only lines; value = the whole text
  CTRL_LIST_BOX,     // QListWidget, read-only entries marked by kind (see InsertListBoxItem)
};

// One control the logic uses: its id, the layout resource of its panel, its object name.
struct CtrlDef {
  int id;
  int resource;
  const char* name;
  CtrlKind kind;
};
// Tells the layer which controls each panel must hold; LoadPanel fails when one is missing.
void DefineControls(const CtrlDef* defs, int count);

// Events handed to callbacks.
enum { EVENT_NONE = 0, EVENT_COMMIT = 1, EVENT_VAL_CHANGED = 2, EVENT_LEFT_CLICK = 3,
       EVENT_CLOSE = 4, EVENT_GOT_FOCUS = 5, EVENT_LOST_FOCUS = 6 };

using CtrlCallbackPtr = int (*)(int panel, int control, int event, void* callbackData,
                                int eventData1, int eventData2);
using PanelCallbackPtr = int (*)(int panel, int event, void* callbackData, int eventData1,
                                 int eventData2);

// Starts the toolkit; 0 means failure. Call once before anything else.
int InitCVIRTEEx(int argc, char** argv);
// Frees what InitCVIRTEEx started; call once at the end of main.
void EndUserInterface();
// Loads panel `resource` of the layout file; parent 0 for a top-level panel. Negative on failure.
int LoadPanel(int parentPanel, const char* layoutFile, int resource);
// An empty panel made in code: a window of its own (parent 0) titled `title`, or a hidden
// child of `parentPanel`; sizes in pixels. Its controls come from NewCtrl. Negative on failure.
int NewPanel(int parentPanel, const char* title, int top, int left, int height, int width);
// The icon of every window of the program, from an image file; negative when it cannot be read.
int SetProgramIcon(const char* file);
// Why the last LoadPanel failed ("the layout file /x/y.uir lacks the control BTNRun"); empty
// after a success.
const char* LoadPanelError();
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);
bool PanelVisible(int panel);

enum PanelAttr { ATTR_LEFT = 1, ATTR_TOP, ATTR_WIDTH, ATTR_HEIGHT };
int SetPanelAttribute(int panel, int attribute, int value);
// The title of a top-level panel's window.
int SetPanelTitle(int panel, const char* title);
int GetPanelAttribute(int panel, int attribute, int* value);

int InstallCtrlCallback(int panel, int control, CtrlCallbackPtr callback, void* callbackData);
int InstallPanelCallback(int panel, PanelCallbackPtr callback, void* callbackData);

// Values. SetCtrlVal never raises a callback. A read-only numeric display given NaN (double)
// shows that it holds no value yet; read back, it gives 0 within its range.
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, unsigned short value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, float value);
int SetCtrlVal(int panel, int control, const char* text);
int GetCtrlVal(int panel, int control, int* value);
int GetCtrlVal(int panel, int control, unsigned short* value);
int GetCtrlVal(int panel, int control, double* value);
int GetCtrlVal(int panel, int control, float* value);
int GetCtrlVal(int panel, int control, char* text, int size);

// A text meant for a text control that the tool keeps off it for now (a routine status text
// held back behind an outcome): the control keeps its text; the layer's text watchers (tests)
// still see it.
int ReportHeldCtrlText(int panel, int control, const char* text);

// Text boxes: appends one line (index -1 only; a line end at its end is dropped), or
// replaces the whole text. A box keeps at most the lines its layout allows.
int InsertTextBoxLine(int panel, int control, int index, const char* text);
int ResetTextBox(int panel, int control, const char* text);
// List boxes: appends one entry at the end, marked by colour and icon as `mark` says, and drops
// the oldest entries beyond `keep`; the view follows the newest entry unless the user has
// scrolled up. ClearListBox empties the box.
enum ListMark { LIST_MARK_PLAIN = 0, LIST_MARK_DIM, LIST_MARK_WARNING, LIST_MARK_ERROR, LIST_MARK_HINT };
int InsertListBoxItem(int panel, int control, const char* text, int mark, int keep);
int ClearListBox(int panel, int control);
// Removes entry `index` (0 the first) of a list box.
int DeleteListBoxItem(int panel, int control, int index);
int ListBoxCount(int panel, int control);
// Puts `text` on the system clipboard.
int ClipboardPutText(const char* text);

// Ring entries: label and value.
int ClearListCtrl(int panel, int control);
int InsertListItem(int panel, int control, int index, const char* label, int value);

enum CtrlAttr {
  ATTR_DIMMED = 100,        // int 0/1
  ATTR_VISIBLE,             // int 0/1
  ATTR_CTRL_LEFT,           // int pixels
  ATTR_CTRL_TOP,            // int pixels
  ATTR_ON_TEXT,             // text, binary switch
  ATTR_OFF_TEXT,            // text, binary switch
  ATTR_FRAME_COLOR,         // 0xRRGGBB, decoration
  ATTR_TEXT_COLOR,          // 0xRRGGBB; -1: the palette's colour again
  ATTR_TEXT_BGCOLOR,        // 0xRRGGBB; -1: the palette's colour again
  ATTR_TEXT_FONT,           // text, font family
  ATTR_TEXT_POINT_SIZE,     // int
  ATTR_MIN_VALUE,           // int, numeric: the smallest value it takes
  ATTR_MAX_VALUE,           // int, numeric: the largest value it takes
  ATTR_CTRL_WIDTH,          // int pixels
  ATTR_CTRL_HEIGHT,         // int pixels
  ATTR_TOOLTIP,             // text shown when the pointer rests on the control
  ATTR_PLOT_AREA_WIDTH,     // int pixels, graph or strip chart: the width of its plot area (get)
};
int SetCtrlAttribute(int panel, int control, int attribute, int value);
int SetCtrlAttribute(int panel, int control, int attribute, const char* text);
int GetCtrlAttribute(int panel, int control, int attribute, int* value);

// Makes `keys` ("F5", "Ctrl+G", "Esc") press a button of a panel from anywhere in its window,
// as a click would: a dimmed button ignores them, a toggle is switched on. The keys are added
// to the button's tooltip.
int SetCtrlShortcut(int panel, int control, const char* keys);

// A new control on a panel at its natural size (ATTR_CTRL_WIDTH and ATTR_CTRL_HEIGHT resize
// it): a text message (CTRL_TEXT_MSG) showing `label`, a read-only text box (CTRL_TEXT_BOX,
// fixed-width font, no wrapping) or a button (CTRL_COMMAND) labelled `label`. Returns its
// id, negative for an unknown panel or another kind.
int NewCtrl(int panel, int kind, const char* label, int top, int left);
// Shows an image file in a picture control; negative when the file cannot be read.
int DisplayImageFile(int panel, int control, const char* file);

// Graphs.
enum { VAL_THIN_LINE = 0, VAL_DASHED_LINE = 1 };
enum { VAL_DELAYED_DRAW = 0, VAL_IMMEDIATE_DRAW = 1 };
enum { VAL_XAXIS = 0, VAL_LEFT_YAXIS = 1 };
enum { VAL_MANUAL = 0, VAL_AUTOSCALE = 1 };
constexpr int kAllPlots = -1;
// Plot lines, rectangles and traces keep the colour asked for when it stands out from the
// plot's background by at least 3 to 1; otherwise they are drawn in that colour moved towards
// the palette's text colour until they do (black becomes grey on a dark background).
int PlotXY(int panel, int control, const double* x, const uint16_t* y, int count, int style,
           int color);
// Names plot `plotHandle` (as PlotXY returned it) in the graph's legend; the legend shows
// once a plot of the graph has a name. An empty name takes the plot out of the legend.
int SetPlotName(int panel, int control, int plotHandle, const char* name);
int PlotRectangle(int panel, int control, double x1, double y1, double x2, double y2,
                  int frameColor, int fillColor);
int DeleteGraphPlot(int panel, int control, int plotHandle, int drawMode);
int SetGraphCursor(int panel, int control, int cursor, double x, double y);
int GetGraphCursor(int panel, int control, int cursor, double* x, double* y);
// A legend entry for cursor `cursor` (1 to 3) drawn as the cursor is.
int SetCursorName(int panel, int control, int cursor, const char* name);
// A legend entry for the rectangles of colour `colour` (0xRRGGBB).
int AddLegendBox(int panel, int control, const char* name, int colour);
int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max);
// Saves what a graph shows with `title` and `note` (one line each) above it: a PDF of one A4
// landscape page when `path` ends in ".pdf", else a PNG at the graph's size on screen. The
// file is written whole as platform/file_output.h writes files (an old file is replaced only
// by a complete picture). Negative when the graph is unknown or the file cannot be written;
// `reason` (when given) then holds the system's reason.
int SaveGraphImage(int panel, int control, const char* path, const char* title = "",
                   const char* note = "", char* reason = nullptr, int reasonSize = 0);

// Strip charts on a time axis. The x axis shows the last `seconds`, from -seconds at the left
// to 0 (now) at the right edge, its ticks labelled with the time before now.
int SetStripChartSpan(int panel, int control, double seconds);
// One trace as the chart shows it: `count` points, x in seconds (0 or less) in rising order.
struct StripTrace {
  const double* x;
  const double* y;
  int count;
};
// Replaces what a strip chart shows by `count` traces (trace i + 1 gets traces[i]) and the
// out-of-band dots. A paused chart keeps what it shows and drops these.
int PlotStripTraces(int panel, int control, const StripTrace* traces, int count, StripTrace dots);
enum { ATTR_TRACE_COLOR = 200 };
int SetTraceAttribute(int panel, int control, int trace, int attribute, int value);
// Names trace `trace` in the strip chart's legend; an empty name leaves it out.
int SetTraceName(int panel, int control, int trace, const char* name);
// Shows the out-of-band dots of PlotStripTraces in a colour the platform picks to stand out on
// a light and a dark background; `name` is their legend entry.
int SetStripChartDots(int panel, int control, const char* name);
// Puts the graph's legend in rows below the plot, where no data line crosses it; the rows
// wrap so that the legend is never wider than the plot.
int PlaceLegendBelow(int panel, int control);
// Puts the graph's legend in one column right of the plot (a low graph keeps its height).
int PlaceLegendBeside(int panel, int control);
// While paused a strip chart keeps showing what it shows; traces handed to it meanwhile are
// dropped, so a caller that hands its whole history each time catches up with its next call.
int SetStripChartPaused(int panel, int control, int paused);
// Names what the time axis counts back from (`timeAxis`, "Time before now"; empty: the
// layout's name) and shows `note` in the plot's upper middle, over the traces (empty: none).
int SetStripChartNote(int panel, int control, const char* timeAxis, const char* note);
// Lets the user zoom a graph with the mouse wheel and move it by dragging. Once the user has
// done so, the ranges the tool sets are only remembered, until ResetGraphView.
int EnableGraphViewControl(int panel, int control);
// Back to the automatic view: the ranges the tool set last.
int ResetGraphView(int panel, int control);

// Pop-ups. Tests script the answers with the queue in ui_test_hooks.h.
int ConfirmPopup(const char* title, const char* message);
// A message with an OK button, shown only when a screen exists (not on the offscreen
// platform, where nobody could close it). Always recorded for tests.
int MessagePopup(const char* title, const char* message);
enum { VAL_LOAD_BUTTON = 0, VAL_SAVE_BUTTON = 1, VAL_OK_BUTTON = 2 };
// Result: 0 cancelled, 1 an existing file, 2 a new file, negative on error.
int FileSelectPopup(const char* directory, const char* defaultName, const char* filters,
                    const char* title, int buttonLabel, int restrictDirectory,
                    int restrictExtension, int allowCancel, int allowMakeDirectory,
                    char* pathOut, int pathSize);

// Event loop.
int ProcessSystemEvents();
// Handles the events already pending and returns at once, without sleeping.
void ProcessPendingEvents();
// Sleeps in the event loop until an event comes (bytes on a port, a network request, a timer) or
// `seconds` pass, and handles what came. No heartbeat: nothing else wakes it.
void WaitForEvents(double seconds);
int RunUserInterface();
// Makes ProcessSystemEvents return after at most `seconds`, also when nothing else happens.
void WakeUpAfter(double seconds);
// Runs `call` from the event loop once the current callback has returned.
void PostDeferredCall(void (*call)());
// Runs `call` from the event loop every `seconds` while `panel` lives (also while a wait
// handles events). Negative when there is no such panel.
int InstallPanelTimer(int panel, double seconds, void (*call)());
int QuitUserInterface(int returnCode);
// The program's directory.
int GetProjectDir(char* directory, int size);
