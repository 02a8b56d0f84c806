/*
 * Forks children for tests that need a time bound or a second process. One helper runs a body in a
 * child and brings its text back over a pipe, with an alarm as the bound. Another keeps a child
 * holding a file lock, using one pipe to learn that the lock is taken and a second whose closing
 * lets the child go. Children leave through _exit, so the test runner's exit handlers and buffered
 * output are not run a second time.
 */
#include "support/in_child.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/files/files.h"

namespace tw::test {

namespace {

// A write may take only part of the text, so it goes on from there; an error ends it quietly.
void WriteAll(int fd, const std::string& s) {
  for (size_t at = 0; at < s.size();) {
    const ssize_t n = ::write(fd, s.data() + at, s.size() - at);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

}  // namespace

std::optional<std::string> InChild(const std::function<std::string()>& body, int seconds) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(out[0]);
    ::alarm(static_cast<unsigned>(seconds));
    std::string result;
    try {
      result = body();
    } catch (const std::exception& e) {
      result = std::string("threw: ") + e.what();
    } catch (...) {
      result = "threw";
    }
    WriteAll(out[1], result);
    ::_exit(0);
  }
  ::close(out[1]);
  // Reading comes before waitpid, since a child with more text than the pipe holds would block in
  // write and never exit.
  std::string result = ReadAll(out[0]);
  ::close(out[0]);
  int status = 0;
  // A child killed by the alarm did not exit normally, so even text it had sent is dropped. A body
  // that threw still counts as finished.
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return result;
}

std::string DosOutcome(const std::function<void()>& call) {
  try {
    call();
  } catch (const pf::DosError& e) {
    return "error " + std::to_string(e.number()) + ": " + e.subject();
  }
  return "done";
}

LockHolder::LockHolder(const std::string& path, int seconds) {
  int ready[2], release[2];
  if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    try {
      pf::RecordFile lock(path, 1);
      lock.Lock();
      WriteAll(ready[1], "L");
      // No byte comes on this pipe: closing release_ in the parent ends the poll as a hang-up.
      pollfd p{release[0], POLLIN, 0};
      ::poll(&p, 1, seconds * 1000);
    } catch (...) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  char c = 0;
  // Blocks until the child reports the lock; if it fails instead, its exit closes the pipe and
  // read gives 0.
  const bool locked = ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  if (!locked) throw std::runtime_error("the lock holder could not take the lock on " + path);
}

// Closing must come before waitpid, or the wait would last until the holder's own timeout.
LockHolder::~LockHolder() {
  ::close(release_);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

std::string CommandLine(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  // The kernel ends each argument with a NUL, so "a\0b\0" becomes "a b"; an unreadable file gives
  // an empty string.
  std::string command = s.str();
  for (char& c : command)
    if (c == '\0') c = ' ';
  while (!command.empty() && command.back() == ' ') command.pop_back();
  return command;
}

}  // namespace tw::test
