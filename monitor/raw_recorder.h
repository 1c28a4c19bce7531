// Recording of the run loop's live values: every raw-values reply becomes one CSV line
// (core/raw_csv.h) in a file or on standard output, with a time stamp. Lines reach
// the file at least every 0.1 s and all of them on close.
#pragma once
#include <cstdio>
#include <string>

#include "core/raw_csv.h"

// The live values of the last raw-values reply; `seconds` as given.
rawcsv::RawSample CurrentRawSample(double seconds);
// The wall-clock time now as ISO 8601 UTC with milliseconds ("2024-05-01T12:00:00.123Z").
// `out` holds at least 32 characters.
void WallClockNow(char* out, int size);

class RawRecorder {
 public:
  RawRecorder() = default;
  ~RawRecorder();
  RawRecorder(const RawRecorder&) = delete;
  RawRecorder& operator=(const RawRecorder&) = delete;

  // Opens `path` ("-" for standard output), writes the header and starts the clock at 0.
  // False when the file cannot be created; nothing is recorded then.
  bool open(const std::string& path);
  // Closes the file (standard output stays open). Rows written so far stay on disk.
  void close();
  bool isOpen() const { return m_file != nullptr; }
  // Writes the live values as they stand now as one line.
  void writeSample();
  // Writes a line for every raw-values reply of the run loop until detach() or close().
  bool attach();
  void detach();

  long long rows() const { return m_rows; }
  // True once a write failed (disk full, pipe closed).
  bool failed() const { return m_failed; }

 private:
  static void onRawValues(void* self);
  static constexpr double kFlushInterval = 0.1;  // seconds
  static constexpr size_t kBufferBytes = 256 * 1024;
  std::FILE* m_file = nullptr;
  bool m_ownsFile = false;
  bool m_failed = false;
  long long m_rows = 0;
  double m_startedAt = 0.0;
  double m_flushedAt = 0.0;
};
