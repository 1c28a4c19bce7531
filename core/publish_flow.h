// The decisions on the way from a raw-values reply to the broker: which replies are published
// at a user-set rate, when the value crosses the tolerance band, and the bounded queue
// between the run loop and the network. Pure: time comes in as an argument, no thread.
#pragma once
#include <cstddef>
#include <deque>
#include <string>

#include "core/publish_format.h"

namespace publish {

// Lets replies through at no more than `hz` a second on average (0: every reply). The first
// reply always passes; a gap longer than one period does not earn a burst afterwards.
class RateThinner {
 public:
  explicit RateThinner(double hz = 0.0) : m_period(hz > 0 ? 1.0 / hz : 0.0) {}
  // `now` in seconds on any steady clock.
  bool take(double now);

 private:
  double m_period;
  double m_next = 0.0;
  bool m_started = false;
};

// Gathers the measured value over the replies of one publishing period (min, max, mean);
// take() hands the summary over and starts the next period.
class PeriodStats {
 public:
  void add(const rawcsv::RawSample& raw);
  PeriodSummary take();
  long long replies() const { return m_replies; }

 private:
  long long m_replies = 0;
  uint16_t m_measuredMin = 0, m_measuredMax = 0;
  int32_t m_micrometresMin = 0, m_micrometresMax = 0;
  double m_measuredSum = 0.0, m_micrometresSum = 0.0;
};

// Tells when the measured value leaves the tolerance band and when it comes back.
enum class AlarmEdge { None, Left, Back };
class AlarmDetector {
 public:
  // The first value out of tolerance counts as leaving; the first in tolerance says nothing.
  AlarmEdge step(bool inTolerance);

 private:
  bool m_known = false;
  bool m_in = true;
};

// One message for the broker: topic below PREFIX/<id>/, payload, QoS, retained or not.
struct Message {
  std::string topic;  // "values", "alarm", ...
  std::string payload;
  int qos = 0;
  bool retain = false;
};

// A first-in first-out queue that holds at most `bound` messages: when full, the oldest one
// is dropped and counted, so the freshest values reach the broker once it is back.
class BoundedQueue {
 public:
  explicit BoundedQueue(size_t bound) : m_bound(bound > 0 ? bound : 1) {}
  void push(Message message);
  // False when empty.
  bool pop(Message* message);
  size_t size() const { return m_items.size(); }
  size_t bound() const { return m_bound; }
  long long dropped() const { return m_dropped; }

 private:
  size_t m_bound;
  std::deque<Message> m_items;
  long long m_dropped = 0;
};

// The back-off between two attempts to reach the broker: doubles from `first` up to `most`
// seconds, back to `first` after a success.
class Backoff {
 public:
  Backoff(double first, double most) : m_first(first), m_most(most), m_next(first) {}
  double next();  // the wait before the coming attempt
  void reset() { m_next = m_first; }

 private:
  double m_first, m_most, m_next;
};

// When the log tells of the broker: a trouble (a refused or failed attempt, a lost connection)
// at once when it starts, then at most once every `interval` seconds while troubles go on; a
// connection when a trouble was told since the connection told before it. A broker that comes
// and goes thus costs at most two lines an interval, and the log never shows a trouble as the
// last word while the broker is reached.
class TroubleReport {
 public:
  explicit TroubleReport(double interval = 60.0) : m_interval(interval) {}
  // A trouble at `now` (seconds on a steady clock): whether to tell it.
  bool trouble(double now);
  // A connection: whether to tell it.
  bool connected();

 private:
  double m_interval;
  bool m_toldTrouble = false;     // a trouble was ever told
  double m_lastTrouble = 0.0;     // when the last one told was
  bool m_connectionDue = true;    // the next connection is told (the first one is)
};

}  // namespace publish
