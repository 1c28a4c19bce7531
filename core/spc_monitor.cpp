/*
 * Feeds second rows into the open minute's builder and, when a row of a later minute or a later
 * clock arrives, closes it and passes its z to the rule checker.
 */
#include "core/spc_monitor.h"

namespace spc {

std::vector<Violation> OnlineMonitor::add(const history::SecondRow& row) {
  if (row.count <= 0) return {};
  const int64_t minute = FloorDiv(row.second, 60);
  if ((!m_open.empty() && minute < m_open.minute()) ||
      (m_closed > 0 && minute <= m_lastClosedMinute)) {
    ++m_late;
    return {};
  }
  std::vector<Violation> found;
  if (!m_open.empty() && minute > m_open.minute()) found = close();
  m_open.add(row);
  return found;
}

std::vector<Violation> OnlineMonitor::closeBefore(int64_t second) {
  if (m_open.empty() || FloorDiv(second, 60) <= m_open.minute()) return {};
  return close();
}

void OnlineMonitor::setLimits(const Limits& limits) {
  m_limits = limits;
  m_rules.reset();
}

std::vector<Violation> OnlineMonitor::close() {
  m_last = m_open.finish();
  m_lastClosedMinute = m_last.minute;
  ++m_closed;
  return m_rules.add(m_last.minute, m_last.mean, ZOf(m_last, m_limits));
}

}  // namespace spc
