// The write side of the history: rows and events handed in by the polling thread, written by a
// thread of its own on its own connection, one transaction about every two seconds. Appending
// never waits on the disk or the network. A failed commit (full disk, server gone) is logged at
// most once a minute, counted, and tried again with everything kept; only when the queue is at
// its bound is the oldest entry dropped, and counted. Old rows are pruned in the background.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/history_rows.h"
#include "history/store_target.h"

namespace history {

struct StoreOptions {
  std::string target;           // a SQLite file path or postgresql://[user@]host[:port]/dbname
  int days = 90;                // rows and events older than this many days are deleted
  double commitSeconds = 2.0;   // at most this long between a row's arrival and its commit
  size_t bound = 86400;         // rows and events held while the store cannot be written
  // Lines for the log, with syslog priorities (3 error, 4 warning, 6 info); called from the
  // writer thread. Never given a password.
  std::function<void(int priority, const std::string& text)> log;
};

struct StoreCounts {
  long long rows = 0;      // seconds committed
  long long events = 0;    // events committed
  long long failures = 0;  // commits (or connections) that failed
  long long dropped = 0;   // entries given up because the queue was at its bound
  long long pending = 0;   // entries waiting for a commit
  long long pruned = 0;    // rows and events deleted by retention
  bool failing = false;    // the last try failed
};

class Store {
 public:
  // Checks the target (its form; for a file, its folder and that no link, pipe or device is
  // there) and starts the writer; the connection itself is made by the writer, so a server
  // that is down is a failure counted and tried again, not a refusal. Null with the reason in
  // `error` for a target that can never work.
  static std::unique_ptr<Store> open(const StoreOptions& options, std::string* error);
  // Commits what it holds (one try) and ends the writer; what could not be written is logged.
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  void append(const std::string& sensor, const SecondRow& row);
  void record(const std::string& sensor, const Event& event);
  // Wakes the writer to commit now rather than at the end of its interval.
  void commitNow();
  StoreCounts counts() const;
  const Target& target() const { return m_target; }
  int days() const { return m_options.days; }
  // Asks the writer to commit what it holds and end, without waiting for it.
  void stop();
  // Asks the same and waits until the writer has ended (at the program's end).
  void close();
  bool finished() const { return m_finished; }

 private:
  struct Entry {
    std::string sensor;
    bool isEvent = false;
    SecondRow row;
    Event event;
  };
  Store(const StoreOptions& options, const Target& target);
  void push(Entry&& entry);
  void writerMain();
  void log(int priority, const std::string& text) const;

  StoreOptions m_options;
  Target m_target;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Entry> m_queue;
  uint64_t m_first = 0;  // the number of entries ever removed from the queue's front
  bool m_stop = false;
  bool m_kick = false;
  std::atomic<bool> m_finished{false};
  std::atomic<long long> m_rows{0}, m_events{0}, m_failures{0}, m_dropped{0}, m_pruned{0};
  std::atomic<bool> m_failing{false};
  std::thread m_thread;
};

}  // namespace history
