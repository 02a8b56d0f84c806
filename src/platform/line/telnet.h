// The telnet protocol of a caller's connection, as a pure parser: received
// bytes in, the caller's own bytes and the answers to send back out. It owns
// no descriptor and no clock; the telnet line (line_telnet.cpp) feeds it.
//
// Input: option negotiation (IAC WILL/WONT/DO/DONT x) and subnegotiation
// (IAC SB ... IAC SE) are taken out wherever they fall, also split across
// reads; the other commands (NOP, GA, AYT, IP, ...) are dropped; IAC IAC is
// the byte 0xFF; CR NUL and CR LF are CR (the CR goes out at once, the NUL
// or LF after it is dropped when it comes).
//
// Options: the door offers to echo and to suppress go-ahead (character mode:
// a client that agrees sends each key as it is typed and stops echoing it
// itself), and accepts binary transmission either way. Every other option is
// refused once; the same request again is not answered. A request that
// would change nothing (WILL for an option already on, or an answer to the
// door's own offer) is never answered, so no two sides can answer each other
// for ever. TIMING-MARK is the one exception: every DO TIMING-MARK is
// answered WONT, since a client that sent it discards output until the answer
// (the telnet line lets one answer still waiting to go out stand for those
// after it).
//
// Output: the byte 0xFF is doubled (Escape).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pf {

namespace telnet {
constexpr uint8_t kSe = 240, kNop = 241, kDm = 242, kBrk = 243, kIp = 244, kAo = 245, kAyt = 246, kEc = 247;
constexpr uint8_t kEl = 248, kGa = 249, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254, kIac = 255;
// Options.
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kTimingMark = 6;
}  // namespace telnet

class TelnetParser {
 public:
  // The door's opening offers (IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD),
  // to be sent once when the connection begins.
  std::string Start();

  // One received byte: the caller's bytes it completes go to `data`, the
  // answers it calls for to `replies`.
  void Push(uint8_t byte, std::string& data, std::string& replies);
  void Push(std::string_view bytes, std::string& data, std::string& replies) {
    for (char c : bytes) Push(static_cast<uint8_t>(c), data, replies);
  }

  // Whether an option is on: on the door's side (it echoes, suppresses
  // go-ahead, sends binary) or on the client's.
  bool DoorWill(uint8_t option) const { return door_[option] == State::kYes; }
  bool ClientWill(uint8_t option) const { return client_[option] == State::kYes; }
  // True while a command or subnegotiation has begun and not ended.
  bool InCommand() const { return mode_ != Mode::kData && mode_ != Mode::kAfterCr; }

  // Text for the caller with every 0xFF doubled.
  static std::string Escape(std::string_view text);

 private:
  enum class Mode : uint8_t { kData, kAfterCr, kIac, kVerb, kSub, kSubIac };
  enum class State : uint8_t { kNo, kYes, kAsked };

  void Negotiate(uint8_t verb, uint8_t option, std::string& replies);
  void Command(uint8_t byte, std::string& data);

  Mode mode_ = Mode::kData;
  uint8_t verb_ = 0;
  std::array<State, 256> door_{}, client_{};
  std::array<bool, 256> door_refused_{}, client_refused_{};
};

}  // namespace pf
