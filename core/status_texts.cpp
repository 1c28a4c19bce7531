/*
 * Sorts status texts into levels by case-insensitive word matches. Hold decides whether a text
 * replaces the status line, and History keeps a bounded list that evicts routine entries before
 * any others. The level Classify returns is what Hold::offer takes and what each Entry records;
 * Line formats one entry and History::text joins them.
 */
#include "core/status_texts.h"

#include <algorithm>
#include <cctype>

namespace status {

namespace {

std::string lower(const std::string& s) {
  std::string out = s;
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Matching is by substring, so list order decides: a text holding both an error word and a warning
// word is an error. Routine steps must match the whole lower-cased text exactly.
Level Classify(const std::string& text) {
  const std::string t = lower(text);
  // Words of failure first: "Timeout-RS-232..." ends like a step but is a failure.
  for (const char* word : {"timeout", "error", "refused", "failed", "cannot", "invalid",
                           "not open", "not verified", "not read", "not sync", "unknown"})
    if (contains(t, word)) return Level::Error;
  for (const char* word : {"cancelled", "not written", "not kept", "still on", "differ", "has gone"})
    if (contains(t, word)) return Level::Warning;
  // The steps the loops and the conversations go through again and again, by name: a
  // firmware text may well end in "...".
  for (const char* step : {"line ok!", "data[64] block received!", "initvars", "transmit ...",
                           "transmit...", "reset max/min values...", "init com-port ...",
                           "verifying parameter-frame ..."})
    if (t == step) return Level::Routine;
  // rfind at position 0 tests a prefix. Any text starting "waiting for " is routine, but a
  // "connecting to " text is routine only when it ends in " ...".
  if (t.rfind("waiting for ", 0) == 0 || (t.rfind("connecting to ", 0) == 0 && endsWith(t, " ...")))
    return Level::Routine;
  return Level::Info;
}

const char* LevelName(Level level) {
  switch (level) {
    case Level::Routine: return "routine";
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
  }
  // Reached only for a value outside the four enumerators.
  return "info";
}

bool Hold::offer(const std::string& text, Level level, double now) {
  // A routine text is refused only while a non-routine text shown less than m_hold seconds ago is
  // on show. With a 3 s hold, an error at 10.0 blocks routine texts up to 12.99; at 13.0 they show
  // again. A shown routine text clears the hold.
  if (level == Level::Routine && m_held && now - m_shownAt < m_hold) return false;
  m_shown = text;
  m_shownAt = now;
  m_held = level != Level::Routine;
  return true;
}

long History::push(Entry entry) {
  // With capacity 0 nothing is kept and -1 is returned.
  if (m_capacity == 0) return -1;
  long dropped = -1;
  if (m_entries.size() >= m_capacity) {
    // When full, the first routine entry that is not a hint is erased, otherwise the oldest entry.
    // The returned value is the erased entry's position before the erase.
    auto victim = std::find_if(m_entries.begin(), m_entries.end(), [](const Entry& e) {
      return e.level == Level::Routine && !e.hint;
    });
    if (victim == m_entries.end()) victim = m_entries.begin();
    dropped = static_cast<long>(victim - m_entries.begin());
    m_entries.erase(victim);
  }
  m_entries.push_back(std::move(entry));
  return dropped;
}

std::string Line(const Entry& e) {
  std::string level = e.hint ? "hint" : LevelName(e.level);
  // Pads or cuts the level to eight characters so the texts line up: "warning" gets one trailing
  // space.
  level.resize(8, ' ');
  return e.time + "  " + level + e.text;
}

std::string History::text() const {
  std::string out;
  for (std::size_t i = 0; i < size(); ++i) out += Line(at(i)) + "\n";
  return out;
}

}  // namespace status
