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
#include <memory>
#include <string>

#include "platform/line_fd.h"
#include "platform/telnet.h"

namespace pf {

namespace {

// Bytes decoded and answered at most by one FlushInput, as the descriptor
// line drops at most this much.
constexpr size_t kMaxFlushed = 64 * 1024;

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
    while (data_.empty() && inner_->DataWaiting()) Decode(inner_->ReadByte());
    if (data_.empty()) return false;
    // A decoded byte waits: the answer is the descriptor line's, which says
    // no once the carrier is gone.
    return inner_->DataWaiting() || !inner_->CarrierEvent();
  }
  int ReadByte() override {
    while (data_.empty()) {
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
  size_t QueuedOutput() const override { return inner_->QueuedOutput(); }
  uint64_t OutputTaken() const override { return inner_->OutputTaken(); }
  bool OutputHeld() const override { return inner_->OutputHeld(); }
  int WriteFd() const override { return inner_->WriteFd(); }
  bool CarrierLost() override { return inner_->CarrierLost(); }
  // The caller's waiting bytes are dropped; the negotiation among them is
  // still answered, since a client may wait for its answer.
  void FlushInput() override {
    data_.clear();
    for (size_t n = 0; n < kMaxFlushed; ++n) {
      const int b = inner_->ReadByte();
      if (b < 0) break;
      Decode(b);
      data_.clear();
    }
  }
  bool Pending() const override { return !data_.empty() || inner_->Pending(); }
  int PollFd() const override { return inner_->PollFd(); }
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
  void Decode(int byte) {
    std::string replies;
    parser_->Push(static_cast<uint8_t>(byte), data_, replies);
    if (!replies.empty()) inner_->Send(replies);
  }

  std::unique_ptr<Line> inner_;
  std::shared_ptr<TelnetParser> parser_;
  std::string data_;  // decoded, not yet read: at most the bytes one received byte completes
};

}  // namespace

std::unique_ptr<Line> MakeTelnetLine(std::unique_ptr<Line> inner, std::shared_ptr<TelnetParser> parser, bool offer) {
  return std::make_unique<TelnetLine>(std::move(inner), std::move(parser), offer);
}

}  // namespace pf
