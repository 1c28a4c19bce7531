/*
 * Small state holders for publishing live samples: a rate thinner, a per-period min/max/mean of
 * the measured value and micrometres, an alarm edge detector, a queue that drops its oldest
 * message when full, a doubling back-off, and a rate-limited trouble report. Each one keeps only
 * its own state and works from time values the caller passes in.
 */
#include "core/publish_flow.h"

#include <algorithm>
#include <utility>

namespace publish {

bool RateThinner::take(double now) {
  if (m_period <= 0) return true;
  if (!m_started) {
    m_started = true;
    m_next = now + m_period;
    return true;
  }
  if (now < m_next) return false;
  // Keep the average on the grid while replies come steadily; after a gap start afresh.
  m_next = now - m_next >= m_period ? now + m_period : m_next + m_period;
  return true;
}

void PeriodStats::add(const rawcsv::RawSample& r) {
  if (m_replies == 0) {
    m_measuredMin = m_measuredMax = r.measured;
    m_micrometresMin = m_micrometresMax = r.micrometres;
  } else {
    m_measuredMin = std::min(m_measuredMin, r.measured);
    m_measuredMax = std::max(m_measuredMax, r.measured);
    m_micrometresMin = std::min(m_micrometresMin, r.micrometres);
    m_micrometresMax = std::max(m_micrometresMax, r.micrometres);
  }
  ++m_replies;
  m_measuredSum += r.measured;
  m_micrometresSum += r.micrometres;
}

PeriodSummary PeriodStats::take() {
  PeriodSummary p;
  p.replies = m_replies;
  if (m_replies > 0) {
    p.measuredMin = m_measuredMin;
    p.measuredMax = m_measuredMax;
    p.measuredMean = m_measuredSum / static_cast<double>(m_replies);
    p.micrometresMin = m_micrometresMin;
    p.micrometresMax = m_micrometresMax;
    p.micrometresMean = m_micrometresSum / static_cast<double>(m_replies);
  }
  *this = PeriodStats();
  return p;
}

AlarmEdge AlarmDetector::step(bool inTolerance) {
  const bool wasKnown = m_known;
  const bool wasIn = m_in;
  m_known = true;
  m_in = inTolerance;
  // The first sample gives Left when it is out of tolerance and None when it is inside.
  if (!wasKnown) return inTolerance ? AlarmEdge::None : AlarmEdge::Left;
  if (wasIn == inTolerance) return AlarmEdge::None;
  return inTolerance ? AlarmEdge::Back : AlarmEdge::Left;
}

void BoundedQueue::push(Message message) {
  // When the queue is at its bound, the oldest message is removed to make room and counted as
  // dropped.
  if (m_items.size() >= m_bound) {
    m_items.pop_front();
    ++m_dropped;
  }
  m_items.push_back(std::move(message));
}

bool BoundedQueue::pop(Message* message) {
  if (m_items.empty()) return false;
  *message = std::move(m_items.front());
  m_items.pop_front();
  return true;
}

double Backoff::next() {
  const double wait = m_next;
  // The wait doubles up to m_most: starting at 1 with m_most 8, the waits are 1, 2, 4, 8, 8.
  m_next = std::min(m_next * 2, m_most);
  return wait;
}

bool TroubleReport::trouble(double now) {
  // Within m_interval of the last trouble that was told, a new trouble stays quiet; each trouble
  // that is told arms one report from connected().
  if (m_toldTrouble && now - m_lastTrouble < m_interval) return false;
  m_toldTrouble = true;
  m_lastTrouble = now;
  m_connectionDue = true;
  return true;
}

bool TroubleReport::connected() {
  const bool tell = m_connectionDue;
  m_connectionDue = false;
  return tell;
}

}  // namespace publish
