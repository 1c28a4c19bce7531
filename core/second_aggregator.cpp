/*
 * Folds per-reply samples into one row per wall-clock second: add() accumulates until a sample
 * falls in another second, then finish() writes the open second out and clears its sums; flush()
 * and lineLost() close the last second.
 */
#include "core/second_aggregator.h"

#include <algorithm>

namespace history {

int64_t SecondOf(int64_t wallMicros) {
  // Integer division truncates towards zero; a time before 1970 still belongs to the second
  // that begins before it.
  int64_t s = wallMicros / 1000000;
  // For example -1 µs: the division gives 0 with remainder -1, so the second becomes -1.
  if (wallMicros % 1000000 < 0) --s;
  return s;
}

bool SecondAggregator::add(const LiveSample& sample, SecondRow* done) {
  const int64_t second = SecondOf(sample.wallMicros);
  bool finished = false;
  if (m_count > 0 && second != m_second) {
    // The old second is written out before the new sample is counted, so `done` never holds the
    // new reply.
    finish(done, true);
    finished = true;
  }
  const uint16_t v = sample.values.mvalue;
  if (m_count == 0) {
    m_second = second;
    m_min = m_max = v;
  } else {
    m_min = std::min(m_min, v);
    m_max = std::max(m_max, v);
  }
  ++m_count;
  m_sum += v;
  m_sumSquares += static_cast<double>(v) * v;
  if (live::InTolerance(sample)) ++m_inTolerance;
  m_setPoint = sample.values.setPoint;
  m_tolerance = sample.values.tolerance;
  return finished;
}

bool SecondAggregator::flush(SecondRow* done) {
  if (m_count == 0) return false;
  finish(done, true);
  return true;
}

bool SecondAggregator::lineLost(SecondRow* done) {
  if (m_count == 0) return false;
  finish(done, false);
  return true;
}

void SecondAggregator::finish(SecondRow* done, bool connected) {
  SecondRow r;
  r.second = m_second;
  r.count = m_count;
  r.min = m_min;
  r.max = m_max;
  r.mean = m_sum / m_count;
  r.sumSquares = m_sumSquares;
  r.inTolerance = m_inTolerance;
  r.setPoint = m_setPoint;
  r.tolerance = m_tolerance;
  r.connected = connected;
  *done = r;
  // Min, max and the second are not cleared here; the next add() sees m_count == 0 and overwrites
  // them.
  m_count = 0;
  m_sum = m_sumSquares = 0;
  m_inTolerance = 0;
}

}  // namespace history
