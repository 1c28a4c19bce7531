// Recording and export in the window: the Record toggle writes every raw-values reply of the
// run loop to a CSV file; the strip chart's history goes to a CSV file; the graph on show is
// saved as PNG or PDF. Each asks for its file with the save dialog and reports in the status
// line.
#pragma once
#include <string>
#include "state/callback.h"

// Settings key of the folder the recording and export dialogs remember.
constexpr const char* kExportFolderKey = "folders/export";

// True while a recording runs, with the rows written so far and the seconds since it began.
bool RecordingState(long long* rows, double* seconds);

// Ends a recording (its rows stay on disk) and switches the toggle off; at shutdown.
void StopRecording();

// What a saved graph says under its title: when it was saved, the sensor's id, the set point
// and the tolerance with their unit ("2026-12-17 06:30:12    sensor orvex-b100-c1-r350-v220
// set point 512 px, tolerance 20 px").
std::string SavedGraphNote();

ORVEX_CALLBACK(CC_TOGGBTN_Record);
ORVEX_CALLBACK(CC_BTNExportStrip);
ORVEX_CALLBACK(CC_BTNSaveGraph);
