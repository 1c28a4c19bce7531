// Recording and export in the window: the Record toggle writes every raw-values reply of the
// run loop to a CSV file; the strip chart's history goes to a CSV file; the graph on show is
// saved as PNG or PDF. Each asks for its file with the save dialog and reports in the status
// line.
#pragma once
#include "state/callback.h"

// Settings key of the folder the recording and export dialogs remember.
constexpr const char* kExportFolderKey = "folders/export";

// True while a recording runs, with the rows written so far and the seconds since it began.
bool RecordingState(long long* rows, double* seconds);

// Ends a recording (its rows stay on disk) and switches the toggle off; at shutdown.
void StopRecording();

ORVEX_CALLBACK(CC_TOGGBTN_Record);
ORVEX_CALLBACK(CC_BTNExportStrip);
ORVEX_CALLBACK(CC_BTNSaveGraph);
