// The user-interface operations on Qt widgets and QCustomPlot: what the window shows.
#pragma once

// Installs the widgets backend for every operation of platform/ui.h. Call before InitCVIRTEEx.
void UseWidgetsUserInterface();
