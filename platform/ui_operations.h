// Every operation of platform/ui.h that a user-interface backend provides, listed once:
//   OP(result, Name, (parameters), (arguments), result when the backend has nothing to show)
// The list gives the backend class its virtual functions (ui_backend.h), the free functions of
// ui.h their forwarding (ui_forward.cpp), and the widgets backend its overrides. An operation
// added here needs nothing in a backend that has nothing to show for it. (The text form of
// SetCtrlVal is declared by hand: the layer hands every text set to a watcher.)
#pragma once

// clang-format off
#define ORVEX_UI_OPERATIONS(OP) \
  OP(void, DefineControls, (const CtrlDef* defs, int count), (defs, count), ) \
  OP(int, InitCVIRTEEx, (int argc, char** argv), (argc, argv), 0) \
  OP(void, EndUserInterface, (), (), ) \
  OP(int, LoadPanel, (int parentPanel, const char* layoutFile, int resource), (parentPanel, layoutFile, resource), -1) \
  OP(int, NewPanel, (int parentPanel, const char* title, int top, int left, int height, int width), (parentPanel, title, top, left, height, width), -1) \
  OP(int, SetProgramIcon, (const char* file), (file), -1) \
  OP(const char*, LoadPanelError, (), (), "") \
  OP(int, DisplayPanel, (int panel), (panel), -1) \
  OP(int, HidePanel, (int panel), (panel), -1) \
  OP(int, DiscardPanel, (int panel), (panel), -1) \
  OP(bool, PanelVisible, (int panel), (panel), false) \
  OP(int, SetPanelAttribute, (int panel, int attribute, int value), (panel, attribute, value), -1) \
  OP(int, SetPanelTitle, (int panel, const char* title), (panel, title), -1) \
  OP(int, GetPanelAttribute, (int panel, int attribute, int* value), (panel, attribute, value), -1) \
  OP(int, InstallCtrlCallback, (int panel, int control, CtrlCallbackPtr callback, void* callbackData), (panel, control, callback, callbackData), -1) \
  OP(int, InstallPanelCallback, (int panel, PanelCallbackPtr callback, void* callbackData), (panel, callback, callbackData), -1) \
  OP(int, InstallPanelTimer, (int panel, double seconds, void (*call)()), (panel, seconds, call), -1) \
  OP(int, SetCtrlVal, (int panel, int control, int value), (panel, control, value), -1) \
  OP(int, SetCtrlVal, (int panel, int control, unsigned short value), (panel, control, value), -1) \
  OP(int, SetCtrlVal, (int panel, int control, double value), (panel, control, value), -1) \
  OP(int, SetCtrlVal, (int panel, int control, float value), (panel, control, value), -1) \
  OP(int, GetCtrlVal, (int panel, int control, int* value), (panel, control, value), -1) \
  OP(int, GetCtrlVal, (int panel, int control, unsigned short* value), (panel, control, value), -1) \
  OP(int, GetCtrlVal, (int panel, int control, double* value), (panel, control, value), -1) \
  OP(int, GetCtrlVal, (int panel, int control, float* value), (panel, control, value), -1) \
  OP(int, GetCtrlVal, (int panel, int control, char* text, int size), (panel, control, text, size), -1) \
  OP(int, InsertTextBoxLine, (int panel, int control, int index, const char* text), (panel, control, index, text), -1) \
  OP(int, ResetTextBox, (int panel, int control, const char* text), (panel, control, text), -1) \
  OP(int, InsertListBoxItem, (int panel, int control, const char* text, int mark, int keep), (panel, control, text, mark, keep), -1) \
  OP(int, ClearListBox, (int panel, int control), (panel, control), -1) \
  OP(int, DeleteListBoxItem, (int panel, int control, int index), (panel, control, index), -1) \
  OP(int, ListBoxCount, (int panel, int control), (panel, control), 0) \
  OP(int, ClipboardPutText, (const char* text), (text), -1) \
  OP(int, ClearListCtrl, (int panel, int control), (panel, control), -1) \
  OP(int, InsertListItem, (int panel, int control, int index, const char* label, int value), (panel, control, index, label, value), -1) \
  OP(int, SetCtrlAttribute, (int panel, int control, int attribute, int value), (panel, control, attribute, value), -1) \
  OP(int, SetCtrlAttribute, (int panel, int control, int attribute, const char* text), (panel, control, attribute, text), -1) \
  OP(int, GetCtrlAttribute, (int panel, int control, int attribute, int* value), (panel, control, attribute, value), -1) \
  OP(int, SetCtrlShortcut, (int panel, int control, const char* keys), (panel, control, keys), -1) \
  OP(int, NewCtrl, (int panel, int kind, const char* label, int top, int left), (panel, kind, label, top, left), -1) \
  OP(int, DisplayImageFile, (int panel, int control, const char* file), (panel, control, file), -1) \
  OP(int, PlotXY, (int panel, int control, const double* x, const uint16_t* y, int count, int style, int color), (panel, control, x, y, count, style, color), -1) \
  OP(int, SetPlotName, (int panel, int control, int plotHandle, const char* name), (panel, control, plotHandle, name), -1) \
  OP(int, PlotRectangle, (int panel, int control, double x1, double y1, double x2, double y2, int frameColor, int fillColor), (panel, control, x1, y1, x2, y2, frameColor, fillColor), -1) \
  OP(int, DeleteGraphPlot, (int panel, int control, int plotHandle, int drawMode), (panel, control, plotHandle, drawMode), -1) \
  OP(int, SetGraphCursor, (int panel, int control, int cursor, double x, double y), (panel, control, cursor, x, y), -1) \
  OP(int, GetGraphCursor, (int panel, int control, int cursor, double* x, double* y), (panel, control, cursor, x, y), -1) \
  OP(int, SetAxisScalingMode, (int panel, int control, int axis, int mode, double min, double max), (panel, control, axis, mode, min, max), -1) \
  OP(int, SetCursorName, (int panel, int control, int cursor, const char* name), (panel, control, cursor, name), -1) \
  OP(int, AddLegendBox, (int panel, int control, const char* name, int colour), (panel, control, name, colour), -1) \
  OP(int, SaveGraphImage, (int panel, int control, const char* path, const char* title, const char* note, char* reason, int reasonSize), (panel, control, path, title, note, reason, reasonSize), -1) \
  OP(int, SetStripChartSpan, (int panel, int control, double seconds), (panel, control, seconds), -1) \
  OP(int, PlotStripTraces, (int panel, int control, const StripTrace* traces, int count, StripTrace dots), (panel, control, traces, count, dots), -1) \
  OP(int, SetTraceAttribute, (int panel, int control, int trace, int attribute, int value), (panel, control, trace, attribute, value), -1) \
  OP(int, SetTraceName, (int panel, int control, int trace, const char* name), (panel, control, trace, name), -1) \
  OP(int, SetStripChartDots, (int panel, int control, const char* name), (panel, control, name), -1) \
  OP(int, PlaceLegendBeside, (int panel, int control), (panel, control), -1) \
  OP(int, PlaceLegendBelow, (int panel, int control), (panel, control), -1) \
  OP(int, SetStripChartPaused, (int panel, int control, int paused), (panel, control, paused), -1) \
  OP(int, SetStripChartNote, (int panel, int control, const char* timeAxis, const char* note), (panel, control, timeAxis, note), -1) \
  OP(int, EnableGraphViewControl, (int panel, int control), (panel, control), -1) \
  OP(int, ResetGraphView, (int panel, int control), (panel, control), -1) \
  OP(std::string, PanelGeometry, (int panel), (panel), std::string()) \
  OP(int, RestorePanelGeometry, (int panel, const std::string& geometry), (panel, geometry), -1)
// clang-format on
