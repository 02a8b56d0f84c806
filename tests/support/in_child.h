// Calls run in a child process of their own, for tests of what would hang
// or write where it must not: a call that hangs (on a planted FIFO, behind a
// lock) fails its test after a bound instead of hanging the whole run.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace tw::test {

// What body returns, from a child process; nothing when the child did not
// finish within `seconds` (it is ended) or died.
std::optional<std::string> InChild(const std::function<std::string()>& body, int seconds = 10);

// A files-layer call's outcome as text: "error N: SUBJECT" for the DosError
// it threw, "done" when it threw none.
std::string DosOutcome(const std::function<void()>& call);

// A process's command line as /proc shows it, its words joined by blanks.
std::string CommandLine(pid_t pid);

// Another process that holds the store's lock on a file (an exclusive lock
// of a pf::RecordFile, as a node holds TACKWALL.LCK) until the holder goes,
// or at the latest after `seconds`, so that a wait without end still ends
// its test.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path, int seconds = 10);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

}  // namespace tw::test
