// The telnet line: a descriptor line whose peer speaks telnet. What the
// caller types goes through the telnet parser on its way in (negotiation
// answered and taken out), what the door sends has its 0xFF bytes doubled on
// the way out. Everything else (the carrier, the queue, the waits) is the
// descriptor line's own.
//
// Bytes are taken from the descriptor line one at a time and only while no
// decoded byte is waiting, so the descriptor line's input bound holds here
// too, and negotiation among waiting input is answered as soon as the door
// looks for input.
//
// A peer can send commands that bring the door no byte at all (NOP after
// NOP, negotiation after negotiation) as fast as the network goes. No call
// decodes more than a few kilobytes of them, so the door gets back to its
// supervision between calls however long the stream lasts; and nothing is
// decoded while the output is held, since the answers would only queue: the
// rest of such a stream waits in the kernel, held back by its buffers and
// TCP flow control. A DO TIMING-MARK is answered each time, but while one
// answer still waits to go out the next request is answered by it, so a
// peer that asks and never reads queues three bytes, not three per request.
#include <memory>
#include <string>

#include "platform/line/line_fd.h"
#include "platform/line/telnet.h"

namespace pf {

namespace {

// Bytes decoded and answered at most by one FlushInput, as the descriptor
// line drops at most this much.
constexpr size_t kMaxFlushed = 64 * 1024;
// Bytes decoded at most by one DataWaiting or ReadByte while they bring the
// caller's side nothing: the descriptor line's own input bound.
constexpr size_t kMaxDecoded = 4096;

const std::string kWontTimingMark = {static_cast<char>(telnet::kIac), static_cast<char>(telnet::kWont),
                                     static_cast<char>(telnet::kTimingMark)};

class TelnetLine final : public Line {
 public:
  TelnetLine(std::unique_ptr<Line> inner, std::shared_ptr<TelnetParser> parser, bool offer)
      : inner_(std::move(inner)), parser_(std::move(parser)) {
    if (offer) inner_->Send(parser_->Start());
  }
  ~TelnetLine() override { Close(); }
  TelnetLine(const TelnetLine&) = delete;
  TelnetLine& operator=(const TelnetLine&) = delete;

  bool DataWaiting() override {
    for (size_t n = 0; data_.empty() && n < kMaxDecoded && MayDecode() && inner_->DataWaiting(); ++n)
      Decode(inner_->ReadByte());
    if (data_.empty()) return false;
    // A decoded byte waits: the answer is the descriptor line's, which says
    // no once the carrier is gone.
    return inner_->DataWaiting() || !inner_->CarrierEvent();
  }
  int ReadByte() override {
    for (size_t n = 0; data_.empty(); ++n) {
      if (n == kMaxDecoded || !MayDecode()) return -1;
      const int b = inner_->ReadByte();
      if (b < 0) return -1;
      Decode(b);
    }
    const auto b = static_cast<unsigned char>(data_.front());
    data_.erase(0, 1);
    return b;
  }
  void Send(std::string_view text) override { inner_->Send(TelnetParser::Escape(text)); }
  void FlushOutput() override { inner_->FlushOutput(); }
  void GatherOutput() override { inner_->GatherOutput(); }
  size_t QueuedOutput() const override { return inner_->QueuedOutput(); }
  uint64_t OutputTaken() const override { return inner_->OutputTaken(); }
  bool OutputHeld() const override { return inner_->OutputHeld(); }
  int WriteFd() const override { return inner_->WriteFd(); }
  bool CarrierLost() override { return inner_->CarrierLost(); }
  // The caller's waiting bytes are dropped; the negotiation among them is
  // still answered, since a client may wait for its answer (so while the
  // output is held the bytes stay where they are).
  void FlushInput() override {
    data_.clear();
    for (size_t n = 0; n < kMaxFlushed && MayDecode(); ++n) {
      const int b = inner_->ReadByte();
      if (b < 0) break;
      Decode(b);
      data_.clear();
    }
  }
  bool Pending() const override { return !data_.empty() || inner_->Pending(); }
  int PollFd() const override { return inner_->PollFd(); }
  void NoteReadable() override { inner_->NoteReadable(); }
  int HangUpFd() const override { return inner_->HangUpFd(); }
  std::vector<int> Descriptors() const override { return inner_->Descriptors(); }
  std::string_view Protocol() const override { return "telnet"; }
  bool CarrierEvent() const override { return inner_->CarrierEvent(); }
  void ClearCarrierEvent() override { inner_->ClearCarrierEvent(); }
  void Close() override {
    data_.clear();
    inner_->Close();
  }

 private:
  // Received bytes are decoded only while their answers can go out.
  bool MayDecode() const { return !inner_->OutputHeld(); }

  void Decode(int byte) {
    std::string replies;
    parser_->Push(static_cast<uint8_t>(byte), data_, replies);
    if (replies.empty()) return;
    if (replies == kWontTimingMark) {
      // The last answer has not gone out yet: coming after this request
      // too, it answers both.
      if (inner_->OutputTaken() < timing_mark_until_) return;
      inner_->Send(replies);
      timing_mark_until_ = inner_->OutputTaken() + inner_->QueuedOutput();
      return;
    }
    inner_->Send(replies);
  }

  std::unique_ptr<Line> inner_;
  std::shared_ptr<TelnetParser> parser_;
  std::string data_;  // decoded, not yet read: at most the bytes one received byte completes
  // Where the last WONT TIMING-MARK ends in the output: until the peer's
  // side has taken that much, it is still queued.
  uint64_t timing_mark_until_ = 0;
};

}  // namespace

std::unique_ptr<Line> MakeTelnetLine(std::unique_ptr<Line> inner, std::shared_ptr<TelnetParser> parser, bool offer) {
  return std::make_unique<TelnetLine>(std::move(inner), std::move(parser), offer);
}

}  // namespace pf
