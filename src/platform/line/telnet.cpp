#include "platform/line/telnet.h"

namespace pf {

using namespace telnet;

namespace {

// The options the door takes on for itself when asked, and lets the client take on.
bool DoorMay(uint8_t option) { return option == kEcho || option == kSuppressGoAhead || option == kBinary; }
bool ClientMay(uint8_t option) { return option == kSuppressGoAhead || option == kBinary; }

}  // namespace

std::string TelnetParser::Start() {
  door_[kEcho] = door_[kSuppressGoAhead] = State::kAsked;
  return {static_cast<char>(kIac), static_cast<char>(kWill), static_cast<char>(kEcho),
          static_cast<char>(kIac), static_cast<char>(kWill), static_cast<char>(kSuppressGoAhead)};
}

void TelnetParser::Push(uint8_t byte, std::string& data, std::string& replies) {
  switch (mode_) {
    case Mode::kData:
    case Mode::kAfterCr: {
      const bool after_cr = mode_ == Mode::kAfterCr;
      mode_ = Mode::kData;
      if (byte == kIac) {
        mode_ = Mode::kIac;
      } else if (!(after_cr && (byte == '\0' || byte == '\n'))) {
        data += static_cast<char>(byte);
        if (byte == '\r') mode_ = Mode::kAfterCr;
      }
      return;
    }
    case Mode::kIac:
      Command(byte, data);
      return;
    case Mode::kVerb:
      mode_ = Mode::kData;
      Negotiate(verb_, byte, replies);
      return;
    case Mode::kSub:
      if (byte == kIac) mode_ = Mode::kSubIac;
      return;
    case Mode::kSubIac:
      if (byte == kIac) {
        mode_ = Mode::kSub;  // a 0xFF inside the subnegotiation
      } else if (byte == kSe) {
        mode_ = Mode::kData;
      } else {
        // Any other command ends a subnegotiation that was never closed, and
        // counts as the command it is: a broken client cannot swallow the
        // rest of the session.
        Command(byte, data);
      }
      return;
  }
}

void TelnetParser::Command(uint8_t byte, std::string& data) {
  mode_ = Mode::kData;
  switch (byte) {
    case kIac:
      data += static_cast<char>(kIac);
      return;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      verb_ = byte;
      mode_ = Mode::kVerb;
      return;
    case kSb:
      mode_ = Mode::kSub;
      return;
    default:  // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA, a stray SE, anything unknown
      return;
  }
}

void TelnetParser::Negotiate(uint8_t verb, uint8_t option, std::string& replies) {
  auto answer = [&](uint8_t v) {
    replies += static_cast<char>(kIac);
    replies += static_cast<char>(v);
    replies += static_cast<char>(option);
  };
  const bool client_side = verb == kWill || verb == kWont;
  State& state = client_side ? client_[option] : door_[option];
  if (verb == kWont || verb == kDont) {
    // Off: acknowledged when it was on; the refusal of an offer or a
    // request (kAsked) and a repeat of "off" are not answered.
    if (state == State::kYes) answer(verb == kWont ? kDont : kWont);
    state = State::kNo;
    return;
  }
  if (state == State::kYes) return;  // already on: no answer
  if (state == State::kAsked) {      // the answer to the door's own offer
    state = State::kYes;
    return;
  }
  if (!client_side && option == kTimingMark) {
    answer(kWont);
    return;
  }
  if (client_side ? ClientMay(option) : DoorMay(option)) {
    state = State::kYes;
    answer(client_side ? kDo : kWill);
    return;
  }
  bool& refused = client_side ? client_refused_[option] : door_refused_[option];
  if (refused) return;
  refused = true;
  answer(client_side ? kDont : kWont);
}

std::string TelnetParser::Escape(std::string_view text) {
  if (text.find(static_cast<char>(kIac)) == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    out += c;
    if (static_cast<uint8_t>(c) == kIac) out += c;
  }
  return out;
}

}  // namespace pf
