#include "monitor/raw_recorder.h"

#include <chrono>
#include <cstring>
#include <ctime>

#include "state/globals.h"
#include "monitor/run_loop.h"
#include "platform/timing.h"

rawcsv::RawSample CurrentRawSample(double seconds) {
  // For a sample taken outside the run loop (the window's single reads): from the globals.
  rawcsv::RawSample s;
  s.seconds = seconds;
  s.leftEdge = Ledge;
  s.rightEdge = Redge;
  s.edges = edcnt;
  s.measured = Mvalue;
  s.micrometres = umValue;
  // The raw-values reply carries the set point and tolerance in force in the sensor.
  s.setPoint = parameter[9];
  s.tolerance = parameter[10];
  return s;
}

void WallClockNow(char* out, int size) {
  using namespace std::chrono;
  WallClockAt(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count(), out, size);
}

void WallClockAt(int64_t wallMs, char* out, int size) {
  const std::time_t secs = static_cast<std::time_t>(wallMs / 1000);
  const int ms = static_cast<int>(wallMs % 1000);
  std::tm utc{};
  gmtime_r(&secs, &utc);
  char base[32];
  std::strftime(base, sizeof base, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(out, static_cast<size_t>(size), "%s.%03dZ", base, ms);
}

RawRecorder::~RawRecorder() { close(); }

bool RawRecorder::open(const std::string& path) {
  close();
  m_rows = 0;
  m_buffered = 0;
  m_bufferedRows = 0;
  m_failed = false;
  m_startedAt = m_flushedAt = m_syncedAt = Timer();
  if (!m_out.open(path)) return false;
  // The header on disk first: only then does the new file take the place of an old one.
  const std::string header = rawcsv::Header();
  if (!m_out.write(header.data(), header.size()) || !m_out.publish()) {
    m_out.abandon();
    return false;
  }
  return true;
}

void RawRecorder::close() {
  detach();
  if (!m_out.isOpen()) return;
  if (!m_failed) flushRows();
  if (!m_out.close()) m_failed = true;
}

void RawRecorder::setFailureHandler(void (*handler)(void*), void* context) {
  m_onFailure = handler;
  m_failureContext = context;
}

bool RawRecorder::flushRows() {
  if (m_buffered == 0) return true;
  const bool ok = m_out.write(m_buffer, m_buffered);
  // A failed write leaves the file on the rows before it (platform/file_output.h).
  if (ok) m_rows += m_bufferedRows;
  m_buffered = 0;
  m_bufferedRows = 0;
  return ok;
}

void RawRecorder::fail() {
  m_failed = true;
  detach();
  if (m_onFailure) m_onFailure(m_failureContext);
}

void RawRecorder::writeSample(const LiveSample& sample) {
  if (!m_out.isOpen() || m_failed) return;
  char clock[40];
  WallClockAt(sample.wallMicros / 1000, clock, sizeof clock);
  char line[rawcsv::kRowBytes];
  const int n = rawcsv::FormatRow(rawcsv::FromLive(sample, sample.time - m_startedAt), clock,
                                  line, sizeof line);
  if (m_buffered + static_cast<size_t>(n) > sizeof m_buffer && !flushRows()) return fail();
  std::memcpy(m_buffer + m_buffered, line, static_cast<size_t>(n));
  m_buffered += static_cast<size_t>(n);
  ++m_bufferedRows;
  // A write to the file system per reply costs more than the tool's whole cycle on a fast
  // line; a reader following the file still sees the lines within a tenth of a second.
  const double now = Timer();
  if (now - m_flushedAt >= kFlushInterval) {
    m_flushedAt = now;
    if (!flushRows()) return fail();
  }
  if (now - m_syncedAt >= kSyncInterval) {
    m_syncedAt = now;
    if (!m_out.sync()) return fail();
  }
}

bool RawRecorder::attach() { return m_out.isOpen() && AddRawValuesListener(&RawRecorder::onRawValues, this); }
void RawRecorder::detach() { RemoveRawValuesListener(&RawRecorder::onRawValues, this); }

void RawRecorder::onRawValues(void* self, const LiveSample& sample) {
  static_cast<RawRecorder*>(self)->writeSample(sample);
}
