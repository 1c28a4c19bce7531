// Recording of the run loop's live values: every raw-values reply becomes one CSV line
// (core/raw_csv.h) in a file or on standard output, with a time stamp. Lines reach
// the file at least every 0.1 s and all of them on close.
#pragma once
#include "core/live_sample.h"
#include <cstdio>
#include <string>

#include "core/raw_csv.h"
#include "platform/file_output.h"

// The live values the globals hold (the last reply the window decoded); `seconds` as given.
rawcsv::RawSample CurrentRawSample(double seconds);
// The wall-clock time now as ISO 8601 UTC with milliseconds ("2024-05-01T12:00:00.123Z").
// `out` holds at least 32 characters.
void WallClockNow(char* out, int size);
// The same for `wallMs`, milliseconds since 1970-01-01 UTC.
void WallClockAt(int64_t wallMs, char* out, int size);

class RawRecorder {
 public:
  RawRecorder() = default;
  ~RawRecorder();
  RawRecorder(const RawRecorder&) = delete;
  RawRecorder& operator=(const RawRecorder&) = delete;

  // Opens `path` ("-" for standard output; a file, a link's target, a device or a pipe as
  // platform/file_output.h writes them), writes the header and starts the clock at 0. False
  // with reason() when the header cannot be written; nothing is recorded then and an old file
  // at `path` is kept.
  bool open(const std::string& path);
  // Writes what is left and closes (standard output stays open). Rows written so far stay.
  void close();
  bool isOpen() const { return m_out.isOpen(); }
  // Writes the sample as one line.
  void writeSample(const LiveSample& sample);
  // Writes a line for every raw-values reply of the run loop until detach() or close().
  bool attach();
  void detach();
  // Called once, at the moment a write fails: the recording has stopped taking rows and the
  // file ends on its last whole row. The handler may close the recorder.
  void setFailureHandler(void (*handler)(void* context), void* context);

  // Rows taken so far; after a failure, the whole rows the file holds.
  long long rows() const { return m_rows + m_bufferedRows; }
  // True once a write failed (disk full, pipe closed); reason() says why.
  bool failed() const { return m_failed; }
  const std::string& reason() const { return m_out.reason(); }

 private:
  static void onRawValues(void* self, const LiveSample& sample);
  bool flushRows();
  void fail();
  static constexpr double kFlushInterval = 0.1;  // seconds
  // A disk that fills under the page cache fails only when the data reach it: the recording
  // puts them there this often, so such a failure is reported within a second.
  static constexpr double kSyncInterval = 0.5;  // seconds
  static constexpr size_t kBufferBytes = 64 * 1024;
  fileout::OutputStream m_out;
  // Whole rows not yet written: the file only ever receives whole rows.
  char m_buffer[kBufferBytes];
  size_t m_buffered = 0;
  long long m_bufferedRows = 0;
  bool m_failed = false;
  long long m_rows = 0;
  double m_startedAt = 0.0;
  double m_flushedAt = 0.0;
  double m_syncedAt = 0.0;
  void (*m_onFailure)(void*) = nullptr;
  void* m_failureContext = nullptr;
};
