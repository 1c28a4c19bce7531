// The read side of a history store for one sensor, on a read-only connection of its own (in
// the thread that opens it). A read that fails returns false with the reason.
#pragma once
#include <QString>
#include <memory>
#include <string>

#include "core/history_rows.h"
#include "history/store_target.h"

namespace history {

class SqlReader : public Reader {
 public:
  // Null with the reason in `error` when the target is no store or cannot be opened (a file
  // that is not there is "no history at PATH").
  static std::unique_ptr<SqlReader> open(const std::string& target, const std::string& sensor,
                                         std::string* error);
  ~SqlReader() override;
  SqlReader(const SqlReader&) = delete;
  SqlReader& operator=(const SqlReader&) = delete;

  // Rows in order of time, [from, to) in seconds since 1970 UTC.
  bool seconds(int64_t from, int64_t to, std::vector<SecondRow>* out, std::string* error) override;
  // Events in order of time; from and to in seconds, the events' times in ms.
  bool events(int64_t from, int64_t to, std::vector<Event>* out, std::string* error) override;

 private:
  SqlReader(const QString& name, const std::string& sensor) : m_name(name), m_sensor(sensor) {}
  QString m_name;
  std::string m_sensor;
};

}  // namespace history
