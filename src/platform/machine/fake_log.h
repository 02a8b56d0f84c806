// A log for tests: keeps every line as the system log would get it.
#pragma once

#include <string>
#include <vector>

#include "platform/machine/event_log.h"

namespace pf {

class FakeLog final : public EventLog {
 public:
  struct Entry {
    Level level;
    std::string line;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;
  // The lines alone, in order.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const Entry& e : entries) out.push_back(e.line);
    return out;
  }

 protected:
  void Put(Level level, const std::string& line) override { entries.push_back({level, line}); }
};

}  // namespace pf
