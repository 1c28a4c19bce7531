#include "monitor/raw_recorder.h"

#include <chrono>
#include <ctime>

#include "state/globals.h"
#include "monitor/run_loop.h"
#include "platform/timing.h"

rawcsv::RawSample CurrentRawSample(double seconds) {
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
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm utc{};
  gmtime_r(&secs, &utc);
  char base[32];
  std::strftime(base, sizeof base, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(out, static_cast<size_t>(size), "%s.%03dZ", base, ms);
}

RawRecorder::~RawRecorder() { close(); }

bool RawRecorder::open(const std::string& path) {
  close();
  if (path == "-") {
    m_file = stdout;
    m_ownsFile = false;
  } else {
    m_file = std::fopen(path.c_str(), "w");
    m_ownsFile = true;
    if (!m_file) return false;
  }
  // Lines gather in a buffer that holds well over the lines of one flush interval, so the
  // file only ever receives whole lines.
  std::setvbuf(m_file, nullptr, _IOFBF, kBufferBytes);
  m_rows = 0;
  m_failed = false;
  m_startedAt = m_flushedAt = Timer();
  const std::string header = rawcsv::Header();
  if (std::fputs(header.c_str(), m_file) < 0 || std::fflush(m_file) != 0) m_failed = true;
  return true;
}

void RawRecorder::close() {
  detach();
  if (!m_file) return;
  if (std::fflush(m_file) != 0) m_failed = true;
  if (m_ownsFile && std::fclose(m_file) != 0) m_failed = true;
  m_file = nullptr;
}

void RawRecorder::writeSample() {
  if (!m_file) return;
  char clock[40];
  WallClockNow(clock, sizeof clock);
  char line[rawcsv::kRowBytes];
  const int n = rawcsv::FormatRow(CurrentRawSample(Timer() - m_startedAt), clock, line, sizeof line);
  if (std::fwrite(line, 1, static_cast<size_t>(n), m_file) != static_cast<size_t>(n))
    m_failed = true;
  ++m_rows;
  // A write to the file system per reply costs more than the tool's whole cycle on a fast
  // line; a reader following the file still sees the lines within a tenth of a second.
  const double now = Timer();
  if (now - m_flushedAt >= kFlushInterval) {
    m_flushedAt = now;
    if (std::fflush(m_file) != 0) m_failed = true;
  }
}

bool RawRecorder::attach() { return m_file && AddRawValuesListener(&RawRecorder::onRawValues, this); }
void RawRecorder::detach() { RemoveRawValuesListener(&RawRecorder::onRawValues, this); }

void RawRecorder::onRawValues(void* self) { static_cast<RawRecorder*>(self)->writeSample(); }
