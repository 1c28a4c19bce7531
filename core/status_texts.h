// What a status text is (a routine step of a loop, an outcome, a warning or an error), which
// texts the status line shows and for how long, and the history of every text. Pure: the
// caller hands in the time, in seconds of its own clock.
#pragma once
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace status {

enum class Level {
  Routine,  // a step the loops and conversations repeat ("Line Ok!", "Waiting for ...")
  Info,     // an outcome
  Warning,  // nothing was done ("Send cancelled - nothing written!")
  Error,    // a timeout, a refused reply or file, a port that cannot be opened
};

// The level of a text, from its words.
Level Classify(const std::string& text);
// "error", "warning", "info", "routine".
const char* LevelName(Level level);

// Decides what the status line shows. An outcome (any text that is not routine) stays on show
// for `holdSeconds` against routine texts, which then go to the history only; a newer outcome
// replaces it at once.
class Hold {
 public:
  explicit Hold(double holdSeconds = 3.0) : m_hold(holdSeconds) {}
  // True when `text` is to be shown now.
  bool offer(const std::string& text, Level level, double now);
  const std::string& shown() const { return m_shown; }
  // Forgets what is on show (a text set around the hold).
  void reset() { m_held = false; m_shown.clear(); }

 private:
  double m_hold;
  std::string m_shown;
  double m_shownAt = 0;
  bool m_held = false;
};

struct Entry {
  std::string time;  // wall-clock time of day, "HH:MM:SS.mmm"
  std::string text;
  Level level = Level::Info;
  bool hint = false;  // a line of advice that follows the text before it
};

// At most `capacity` entries, oldest first. When full, the oldest routine entry makes room,
// else the oldest entry: the video loop gives some six routine texts a cycle, which must not
// push the outcomes and errors out within seconds.
class History {
 public:
  explicit History(std::size_t capacity = 1000) : m_capacity(capacity) {}
  // Adds `entry` at the end; the index the dropped entry had, or -1 when none was dropped.
  long push(Entry entry);
  void clear() { m_entries.clear(); }
  std::size_t size() const { return m_entries.size(); }
  // Entry i, 0 the oldest kept.
  const Entry& at(std::size_t i) const { return m_entries[i]; }
  std::size_t capacity() const { return m_capacity; }
  // Every entry as one line, "HH:MM:SS.mmm  error  text", oldest first.
  std::string text() const;

 private:
  std::size_t m_capacity;
  std::deque<Entry> m_entries;
};

// One line of the history as it is copied: "06:12:03.250  error    Timeout-RS-232...".
std::string Line(const Entry& entry);

}  // namespace status
