/*
 * Records live values to CSV, exports the strip chart or video curve as CSV, and saves graph
 * images, each started from a main-panel control. One recorder serves the whole process: the
 * Record toggle opens it on a chosen file and attaches it to the run loop's raw-values replies,
 * and it is closed when the toggle goes off or as soon as a write fails. Exports and images use
 * the same save dialog, which remembers its folder, and results are reported on the status line by
 * the file's base name.
 */
#include "monitor/record_export.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/publish_format.h"
#include "core/strip_csv.h"
#include "link/exchange.h"
#include "monitor/raw_recorder.h"
#include "monitor/strip_chart.h"
#include "monitor/video_view.h"
#include "params/para_file.h"
#include "platform/file_output.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "state/controls.h"
#include "state/globals.h"

namespace {

// Seconds since 1970, with the fraction.
double WallClockSeconds() {
  using namespace std::chrono;
  // Seconds as a double, so the fraction of a second carries into the strip export's wall-clock
  // times.
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The single recorder; its destructor closes the file at process exit.
RawRecorder g_recorder;
std::string g_recordPath;
double g_recordStart = 0;  // Timer() when the recording began

// Both separators count: "C:\data\run.csv" gives "run.csv", and a path without one is returned
// whole.
std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `format` must hold exactly one %s; the text is cut at 159 characters.
void status(const char* format, const std::string& path) {
  char text[160];
  std::snprintf(text, sizeof text, format, baseName(path).c_str());
  ShowStatusText(text);
}

// "Cannot write NAME! (reason)", the name shortened when the line would overflow.
void cannotWrite(const std::string& path, const std::string& reason) {
  ShowStatusText(fileout::FitText("Cannot write ", baseName(path), "! (" + reason + ")", kTextLen)
                     .c_str());
}

}  // namespace

std::string SavedGraphNote() {
  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // If localtime_r fails, `when` stays empty and the note starts with the sensor.
  if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  publish::SensorIdentity identity;
  identity.firmwareVersion = softversion;
  identity.ccdType = ccdtype;
  identity.ccdResolution = ccdresolution;
  identity.board = pcbtype;
  // A firmware version and CCD type both zero count as no identification read yet.
  const std::string sensor =
      softversion == 0 && ccdtype == 0 ? "not identified" : publish::DefaultSensorId(identity);
  char note[200];
  std::snprintf(note, sizeof note, "%s    sensor %s    set point %u px, tolerance %u px", when,
                sensor.c_str(), unsigned{parameter[9]}, unsigned{parameter[10]});
  return note;
}

namespace {

// The save dialog; true with `path` set when the user chose a file and, if it exists, agreed
// to overwrite it.
bool chooseFile(const char* proposed, const char* filters, const char* title, std::string& path) {
  char chosenPath[512] = "";
  const std::string folder = DialogFolder(kExportFolderKey);
  const int chosen = FileSelectPopup(folder.c_str(), proposed, filters, title, VAL_SAVE_BUTTON,
                                     0, 1, 1, 1, chosenPath, sizeof chosenPath);
  // A result of 0 or below means no file was chosen; 1, as the prompt below treats it, means an
  // existing file.
  if (chosen <= 0) return false;
  // The folder is remembered even when the user then declines to overwrite.
  RememberDialogFolder(kExportFolderKey, chosenPath);
  if (chosen == 1 && ConfirmPopup("ATTENTION!", "Output-File already exists! - Overwrite ?") != 1)
    return false;
  path = chosenPath;
  return true;
}

void failedText(long long rows) {
  char count[48];
  std::snprintf(count, sizeof count, " failed after %lld rows! (", rows);
  ShowStatusText(fileout::FitText("Recording to ", baseName(g_recordPath),
                                  count + g_recorder.reason() + ")", kTextLen)
                     .c_str());
}

// A write failed while the run loop records: the recording stops at once, the file ends on
// its last whole row and the status line says so now, not when Record is switched off.
void onRecordingFailed(void*) {
  // Runs inside writeSample after the recorder has detached itself, which the recorder allows;
  // closing here stops any further rows.
  g_recorder.close();
  failedText(g_recorder.rows());
  // The toggle is reset only while pHandle names a panel.
  if (pHandle > 0) SetCtrlVal(pHandle, PANEL_TOGGBTN_Record, 0);
}

void stopRecording() {
  if (!g_recorder.isOpen()) return;
  g_recorder.close();
  // Read after close, so the rows of the final flush are counted.
  const long long rows = g_recorder.rows();
  if (g_recorder.failed()) {
    failedText(rows);
    return;
  }
  char text[160];
  std::snprintf(text, sizeof text, "Recorded %lld rows to %s", rows, baseName(g_recordPath).c_str());
  ShowStatusText(text);
}

void startRecording() {
  std::string path;
  if (!chooseFile("ORVEXrun.csv", "*.csv", "Record live values", path)) {
    // The user just switched the toggle on; cancelling turns it back off.
    SetCtrlVal(pHandle, PANEL_TOGGBTN_Record, 0);
    ShowStatusText("Recording cancelled - no file written!");
    return;
  }
  // Set before open, so the handler is already in place for the first row.
  g_recorder.setFailureHandler(onRecordingFailed, nullptr);
  if (!g_recorder.open(path)) {
    SetCtrlVal(pHandle, PANEL_TOGGBTN_Record, 0);
    cannotWrite(path, g_recorder.reason());
    return;
  }
  if (!g_recorder.attach()) {
    // The file is closed holding only its header.
    g_recorder.close();
    SetCtrlVal(pHandle, PANEL_TOGGBTN_Record, 0);
    cannotWrite(path, "too many listeners");
    return;
  }
  g_recordPath = path;
  // Taken after attach, so RecordingState counts from the moment rows can arrive.
  g_recordStart = Timer();
  status("Recording to %s", path);
}

}  // namespace

// False while nothing records; a null pointer skips that output.
bool RecordingState(long long* rows, double* seconds) {
  if (!g_recorder.isOpen()) return false;
  if (rows) *rows = g_recorder.rows();
  if (seconds) *seconds = Timer() - g_recordStart;
  return true;
}

void StopRecording() {
  stopRecording();
  // The toggle is reset even when nothing was recording.
  if (pHandle > 0) SetCtrlVal(pHandle, PANEL_TOGGBTN_Record, 0);
}

ORVEX_CALLBACK(CC_TOGGBTN_Record) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  int on = 0;
  GetCtrlVal(pHandle, PANEL_TOGGBTN_Record, &on);
  if (on)
    startRecording();
  else
    stopRecording();
  return 0;
}

ORVEX_CALLBACK(CC_BTNExportStrip) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  // The curve on show: the video graph's once the video loop has drawn a line there, the
  // strip chart's history otherwise.
  int stripShown = 0;
  GetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_VISIBLE, &stripShown);
  // The video curve is exported only while the strip chart is hidden and a video line has been
  // drawn.
  const bool video = !stripShown && VideoLineShown();
  std::string path;
  if (!chooseFile(video ? "ORVEXvideo.csv" : "ORVEXchart.csv", "*.csv",
                  video ? "Export video curve" : "Export strip chart", path)) {
    ShowStatusText("Export cancelled - no file written!");
    return 0;
  }
  std::string csv;
  if (video) {
    csv = ShownVideoCsv();
  } else {
    // The newest sample's wall-clock time: now, less the time since it was taken.
    const strip::History& history = StripHistory();
    // With the newest sample taken 2.5 s ago, the history ends at the wall clock less 2.5 s; an
    // empty history ends now.
    const double newestAgo = history.count > 0 ? Timer() - history.at(history.count - 1).t : 0;
    csv = strip::HistoryCsv(history, StripSpanSeconds(), WallClockSeconds() - newestAgo);
  }
  std::string reason;
  if (fileout::WriteWholeFile(path, csv, &reason))
    status(video ? "Video curve saved to %s" : "Strip chart saved to %s", path);
  else
    cannotWrite(path, reason);
  return 0;
}

ORVEX_CALLBACK(CC_BTNSaveGraph) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  // The strip chart while the run loop shows it, the video graph otherwise.
  int stripShown = 0;
  GetCtrlAttribute(pHandle, PANEL_STRIPRaw, ATTR_VISIBLE, &stripShown);
  const int graph = stripShown ? PANEL_STRIPRaw : PANEL_GRAPHVideo;
  std::string path;
  if (!chooseFile(stripShown ? "ORVEXchart.png" : "ORVEXvideo.png", "*.png;*.pdf", "Save graph",
                  path)) {
    ShowStatusText("Save cancelled - file not written!");
    return 0;
  }
  const std::string note = SavedGraphNote();
  char reason[128] = "";
  // A return of 0 means saved; otherwise `reason` holds the text for the status line.
  if (SaveGraphImage(pHandle, graph, path.c_str(),
                     stripShown ? "ORVEX-Zevor strip chart" : "ORVEX-Zevor video signal",
                     note.c_str(), reason, sizeof reason) == 0)
    status("Graph saved to %s", path);
  else
    cannotWrite(path, reason);
  return 0;
}
