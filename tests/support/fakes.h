// Fakes of the machine for tests: a sysop keyboard and a caller's line
// scripted in advance, both reading the fake clock, and a shell that only
// counts its runs.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/line/line.h"
#include "platform/machine/clock.h"
#include "platform/machine/shell.h"

namespace pf {

// A scripted queue: each item becomes available `delay` ms after the item
// before it was taken (or after the queue was last empty).
class FakeScript {
 public:
  // On a fake clock the script is a wake source: a wait on PollFd() ends
  // when its next item comes due.
  explicit FakeScript(Clock& clock);
  ~FakeScript();
  FakeScript(const FakeScript&) = delete;
  FakeScript& operator=(const FakeScript&) = delete;
  int PollFd() const { return fd_; }
  void Add(std::string item, int64_t delay_ms = 0);
  bool Ready() const;  // the head is due
  bool Empty() const { return items_.empty(); }
  std::string Take();             // the head; empty when none is due
  std::string_view Head() const;  // the head when due, else empty
  void Clear() { items_.clear(); }

 private:
  struct Item {
    std::string text;
    int64_t delay_ms;
  };
  int64_t DueInMs() const;
  Clock& clock_;
  int fd_;
  std::deque<Item> items_;
  mutable int64_t head_since_ = -1;
};

class FakeConsole final : public Console {
 public:
  explicit FakeConsole(Clock& clock, bool present = true) : keys_(clock), present_(present) {}
  // Each character of text is one key.
  FakeConsole& Type(std::string_view text);
  FakeConsole& Press(int code);    // a key code (pf::key::kUp ...)
  FakeConsole& Wait(int seconds);  // the next key comes this long after the previous one
  // When the script reaches here, the screen as last painted is kept under name.
  FakeConsole& Snap(const std::string& name);
  bool Idle() const { return keys_.Empty(); }
  const LocalScreen& Snapshot(const std::string& name) const;
  const LocalScreen& Painted() const { return painted_; }

  bool Present() const override { return present_; }
  void Paint(const LocalScreen& screen) override {
    ++paints_;
    painted_ = screen;
  }
  std::string ReadKey() override;
  bool Pending() const override { return keys_.Ready(); }
  int PollFd() const override { return keys_.PollFd(); }
  void FlushKeys() override;
  void Suspend() override { ++suspends_; }
  void Resume() override { ++resumes_; }
  void Close() override { closed_ = true; }
  void SetFarewell(const std::string& line) override { farewell_ = line; }

  int paints_ = 0, suspends_ = 0, resumes_ = 0, flushes_ = 0;
  bool closed_ = false;
  std::string farewell_;

 private:
  FakeScript keys_;
  int64_t next_delay_ = 0;
  bool present_;
  LocalScreen painted_;
  std::vector<std::pair<std::string, LocalScreen>> snapshots_;
};

class FakeLine final : public Line {
 public:
  explicit FakeLine(Clock& clock) : input_(clock) {}
  // Bytes the caller sends; each becomes available as the script allows.
  FakeLine& Receive(std::string_view bytes);
  FakeLine& Wait(int seconds);  // the next bytes (or hang-up) come this much later
  FakeLine& HangUp();           // the carrier drops when the script reaches here
  // Wait, in milliseconds.
  FakeLine& WaitMs(int64_t ms);
  // The caller takes none of the output until the hold is lifted: what is
  // sent waits in the line's queue.
  FakeLine& HoldOutput(bool hold) {
    hold_ = hold;
    FlushOutput();
    return *this;
  }
  const std::string& Sent() const { return sent_; }
  void ClearSent() { sent_.clear(); }
  bool Closed() const { return closed_; }
  int closes_ = 0;
  int flushes_ = 0;

  bool DataWaiting() override;
  int ReadByte() override;
  void Send(std::string_view text) override;
  bool CarrierLost() override;
  void FlushInput() override;
  bool Pending() const override { return input_.Ready(); }
  // While the output is held the door reads none of the input, which then
  // waits as in a full input buffer: the wait does not watch it.
  int PollFd() const override { return OutputHeld() ? -1 : input_.PollFd(); }
  void FlushOutput() override;
  size_t QueuedOutput() const override { return queued_.size(); }
  uint64_t OutputTaken() const override { return sent_.size(); }
  bool OutputHeld() const override { return queued_.size() >= kHeldAt; }
  bool CarrierEvent() const override { return event_; }
  void ClearCarrierEvent() override { event_ = false; }
  void Close() override {
    closed_ = true;
    ++closes_;
  }
  void Reopen() { closed_ = false; }

 private:
  bool TakeHangUp();  // a due hang-up at the head of the script drops the carrier
  FakeScript input_;
  int64_t next_delay_ = 0;
  static constexpr size_t kHeldAt = 16 * 1024;
  std::string sent_, queued_;
  bool hung_up_ = false, event_ = false, closed_ = false, hold_ = false;
};

// Opens the fake line for any port but 0 (and for port 0 under /FD or
// TACKWALL_COM0, as the real opener does), as often as it is asked (the door
// re-opens its line while the caller is idle); every opening is recorded.
class FakeLineOpener final : public LineOpener {
 public:
  explicit FakeLineOpener(Clock& clock, int fossil_status = 0x1954)
      : fossil_status_(fossil_status), line_(std::make_unique<FakeLine>(clock)) {}
  LineOpenResult Open(const LineRequest& request) override;
  FakeLine& line() { return *line_; }
  std::vector<LineRequest> requests;
  // The environment the real opener reads: TACKWALL_COM0 gives port 0 a line.
  std::function<std::string(const std::string&)> getenv;
  int fossil_status_;
  bool fail = false;  // every opening fails as an unavailable device

 private:
  std::unique_ptr<FakeLine> line_;
};

class FakeShell final : public Shell {
 public:
  void Run(Console& console) override {
    console.Suspend();
    ++runs;
    console.Resume();
  }
  int runs = 0;
};

}  // namespace pf
