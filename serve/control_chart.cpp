#include "serve/control_chart.h"

#include "core/spc_limits.h"
#include "core/spc_subgroups.h"

void ControlChart::setLimits(const spc::Limits* limits) {
  m_out = false;
  m_learning.clear();
  if (!limits) {
    m_monitor.reset();
  } else if (m_monitor) {
    m_monitor->setLimits(*limits);
  } else {
    m_monitor = std::make_unique<spc::OnlineMonitor>(*limits);
  }
}

void ControlChart::add(const history::SecondRow& row) {
  if (!m_monitor) {
    learn(row);
    return;
  }
  const long long closed = m_monitor->closedMinutes();
  handle(m_monitor->add(row), closed);
}

void ControlChart::closeBefore(int64_t second) {
  if (!m_monitor) return;
  const long long closed = m_monitor->closedMinutes();
  handle(m_monitor->closeBefore(second), closed);
}

void ControlChart::handle(const std::vector<spc::Violation>& violations, long long closedBefore) {
  // Only a minute that closed changes the state: the open one is not judged yet.
  if (m_monitor->closedMinutes() != closedBefore) m_out = !violations.empty();
  for (const spc::Violation& v : violations) m_onViolation(v);
}

void ControlChart::learn(const history::SecondRow& row) {
  if (row.count <= 0) return;
  m_learning.push_back(row);
  const int64_t firstMinute = spc::FloorDiv(m_learning.front().second, 60);
  // The hour is whole once a row of the minute after it has come.
  if (spc::FloorDiv(row.second, 60) < firstMinute + 60) return;
  spc::Limits limits;
  std::string error;
  if (!spc::ComputeBaseline(spc::MinuteSubgroups(m_learning), spc::BaselineRange(), &limits,
                            &error)) {
    // Too few minutes with replies: the next hour is tried instead.
    m_learnFailure = error;
    m_learning.assign(1, row);
    return;
  }
  m_learning.clear();
  m_monitor = std::make_unique<spc::OnlineMonitor>(limits);
  handle(m_monitor->add(row), 0);
}

std::string ControlChart::takeLearnFailure() {
  std::string text;
  text.swap(m_learnFailure);
  return text;
}
