/*
 * Replays a keyboard and a caller's line from scripts written beforehand. Both rest on a queue of
 * delayed items, and on a fake clock the queue also tells when its head falls due, so a simulated
 * wait can end there. Snapshots and hang-ups are queued as marked items, which the reading side
 * acts on instead of passing them to the door. Output collects in a queue and moves to the sent
 * text unless it is held; the door reaches the line through handles that forward to one shared
 * object.
 */
#include "support/fakes.h"

#include <algorithm>
#include <stdexcept>

#include "platform/files/files.h"
#include "platform/machine/fake_clock.h"

namespace pf {

namespace {
// Receive queues one byte per item, so nothing a caller sends can equal this longer mark.
constexpr char kHangUpMark[] = "\x01hangup";
}

namespace {
// Descriptor numbers of the scripts: far above any real descriptor, so a
// fake is never mistaken for one.
int g_next_script_fd = 1 << 20;
}  // namespace

FakeScript::FakeScript(Clock& clock) : clock_(clock), fd_(g_next_script_fd++) {
  if (auto* fake = dynamic_cast<FakeClock*>(&clock_)) fake->AddWakeSource(fd_, [this] { return DueInMs(); });
}

FakeScript::~FakeScript() {
  if (auto* fake = dynamic_cast<FakeClock*>(&clock_)) fake->RemoveWakeSource(fd_);
}

int64_t FakeScript::DueInMs() const {
  if (items_.empty()) return -1;
  const int64_t now = clock_.MonotonicMs();
  if (head_since_ < 0) head_since_ = now;
  // The delay runs from the first look at the head: first seen at 5000 with a delay of 2000, it
  // gives 2000 then, 500 at 6500 and 0 from 7000 on.
  return std::max<int64_t>(0, head_since_ + items_.front().delay_ms - now);
}

void FakeScript::Add(std::string item, int64_t delay_ms) { items_.push_back({std::move(item), delay_ms}); }

bool FakeScript::Ready() const {
  if (items_.empty()) {
    // Forgetting the start time makes an item added later count its delay from the next look, not
    // from the last Take.
    head_since_ = -1;
    return false;
  }
  if (head_since_ < 0) head_since_ = clock_.MonotonicMs();
  return clock_.MonotonicMs() - head_since_ >= items_.front().delay_ms;
}

// The view points into the queued item, so it is good only until that item is taken or cleared.
std::string_view FakeScript::Head() const {
  if (!Ready()) return {};
  return items_.front().text;
}

std::string FakeScript::Take() {
  if (!Ready()) return {};
  std::string s = std::move(items_.front().text);
  items_.pop_front();
  // The next delay starts when this item is taken, not when it fell due, so a late reader shifts
  // the rest of the script.
  head_since_ = clock_.MonotonicMs();
  return s;
}

FakeConsole& FakeConsole::Type(std::string_view text) {
  for (char c : text) {
    // Only the first character carries the pending wait; empty text leaves it for the next item.
    keys_.Add(std::string(1, c), next_delay_);
    next_delay_ = 0;
  }
  return *this;
}

FakeConsole& FakeConsole::Press(int code) {
  keys_.Add(KeyString(code), next_delay_);
  next_delay_ = 0;
  return *this;
}

FakeConsole& FakeConsole::Wait(int seconds) {
  next_delay_ += static_cast<int64_t>(seconds) * 1000;
  return *this;
}

namespace {
constexpr std::string_view kSnapMark = "\x01snap:";
}

FakeConsole& FakeConsole::Snap(const std::string& name) {
  keys_.Add(std::string(kSnapMark) + name, next_delay_);
  next_delay_ = 0;
  return *this;
}

const LocalScreen& FakeConsole::Snapshot(const std::string& name) const {
  // If a name was used twice, the first snapshot is the one found. The reference lasts until
  // another snapshot is added, since the vector may then move.
  for (const auto& [n, screen] : snapshots_)
    if (n == name) return screen;
  throw std::out_of_range("no snapshot " + name);
}

std::string FakeConsole::ReadKey() {
  for (;;) {
    std::string k = keys_.Take();
    // A snapshot is no key: it is recorded and the loop goes on to the next item. With nothing
    // due, Take gives an empty string, which is returned.
    if (k.rfind(kSnapMark, 0) != 0) return k;
    snapshots_.emplace_back(k.substr(kSnapMark.size()), painted_);
  }
}

// Stops at a due snapshot, which stays queued with what follows it for ReadKey to record; keys not
// yet due stay too.
void FakeConsole::FlushKeys() {
  ++flushes_;
  while (keys_.Ready() && keys_.Head().rfind(kSnapMark, 0) != 0) keys_.Take();
}

FakeLine& FakeLine::Receive(std::string_view bytes) {
  for (char c : bytes) {
    input_.Add(std::string(1, c), next_delay_);
    next_delay_ = 0;
  }
  return *this;
}

FakeLine& FakeLine::Wait(int seconds) { return WaitMs(static_cast<int64_t>(seconds) * 1000); }

FakeLine& FakeLine::WaitMs(int64_t ms) {
  next_delay_ += ms;
  return *this;
}

FakeLine& FakeLine::HangUp() {
  input_.Add(kHangUpMark, next_delay_);
  next_delay_ = 0;
  return *this;
}

// The carrier drops only when some call looks at the line after the mark is due. Whatever was
// scripted behind the mark is discarded, and the loss lasts.
bool FakeLine::TakeHangUp() {
  if (!hung_up_ && input_.Head() == kHangUpMark) {
    input_.Clear();
    hung_up_ = true;
    event_ = true;
  }
  return hung_up_;
}

bool FakeLine::DataWaiting() {
  if (TakeHangUp()) {
    // Raises the event again on each look after the loss, even once cleared; CarrierLost raises it
    // only the first time.
    event_ = true;
    return false;
  }
  return input_.Ready();
}

int FakeLine::ReadByte() {
  if (TakeHangUp() || !input_.Ready()) return -1;
  // The cast keeps byte 0xFF as 255, apart from the -1 that means no byte.
  return static_cast<unsigned char>(input_.Take()[0]);
}

void FakeLine::Send(std::string_view text) {
  if (TakeHangUp()) {
    event_ = true;
    return;
  }
  queued_.append(text);
  FlushOutput();
}

void FakeLine::FlushOutput() {
  // Held text stays queued; from 16384 bytes on, OutputHeld is true and PollFd gives -1.
  if (hold_) return;
  sent_ += queued_;
  queued_.clear();
}

bool FakeLine::CarrierLost() { return TakeHangUp(); }

void FakeLine::FlushInput() {
  ++flushes_;
  while (input_.Ready() && !TakeHangUp()) input_.Take();
}

namespace {

// What the door holds of the fake line: every call goes to the one line.
class FakeLineHandle final : public Line {
 public:
  // Reopening clears only the closed flag: a hang-up, the sent text and the count of closes carry
  // over to the new handle.
  explicit FakeLineHandle(FakeLine& line) : line_(line) { line_.Reopen(); }
  bool DataWaiting() override { return line_.DataWaiting(); }
  int ReadByte() override { return line_.ReadByte(); }
  void Send(std::string_view text) override { line_.Send(text); }
  bool CarrierLost() override { return line_.CarrierLost(); }
  void FlushInput() override { line_.FlushInput(); }
  bool Pending() const override { return line_.Pending(); }
  int PollFd() const override { return line_.PollFd(); }
  void FlushOutput() override { line_.FlushOutput(); }
  size_t QueuedOutput() const override { return line_.QueuedOutput(); }
  uint64_t OutputTaken() const override { return line_.OutputTaken(); }
  bool OutputHeld() const override { return line_.OutputHeld(); }
  bool CarrierEvent() const override { return line_.CarrierEvent(); }
  void ClearCarrierEvent() override { line_.ClearCarrierEvent(); }
  void Close() override { line_.Close(); }

 private:
  FakeLine& line_;
};

}  // namespace

LineOpenResult FakeLineOpener::Open(const LineRequest& request) {
  // Recorded before the failure check, so failed openings are listed too.
  requests.push_back(request);
  if (fail)
    throw DosError(dos::kDeviceUnavailable, "fake line unavailable", 0,
                   "TACKWALL_COM" + std::to_string(request.port) + "=fake");
  LineOpenResult r;
  r.fossil_status = request.fossil ? fossil_status_ : 0;
  // The check for an unset getenv must come first, as calling an empty std::function throws.
  if (request.port == 0 && !request.fossil && (!getenv || getenv("TACKWALL_COM0").empty())) {
    r.line = MakeNullLine();
  } else {
    r.line = std::make_unique<FakeLineHandle>(*line_);
  }
  return r;
}

}  // namespace pf
