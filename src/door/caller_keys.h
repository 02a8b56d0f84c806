// The caller's key decoder: the bytes the caller's terminal sends in, the
// keys DoorInput takes out. It owns no descriptor and no clock. A byte that
// may begin a longer key (ESC, a CSI or SS3 sequence under way, the lead byte
// of a UTF-8 character) is held until the next byte decides, or until the
// input loop, after its short wait with nothing more received, calls Flush().
//
// What a Linux terminal or telnet client sends comes out as one key each:
// DEL (0x7F) and BS are Backspace; CR is Enter; ESC is Esc unless a sequence
// follows it; ESC [ ... final byte (arrows, function keys, Home, a late
// cursor report), ESC O x (SS3 keys) and a whole UTF-8 character are each one
// ignored key, so that no part of them is ever typed. ESC and any other
// character (an Alt key) is Esc and that character.
// Every other control character and byte above 127 is an ignored key of its
// own. None of them is ever a sysop key: those come from the sysop's keyboard
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

namespace caller_key {
constexpr int kNone = -1;    // Take(): nothing decoded
constexpr int kIgnored = 0;  // a key the door does not take
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEsc = 27;
// Every other key is a printable character, 32 to 126, as itself.
}  // namespace caller_key

// A key's name, for tests and logs: "Backspace", "Enter", "Esc", "ignored",
// or the character itself in quotes.
std::string CallerKeyName(int key);

class CallerKeyDecoder {
 public:
  void Push(uint8_t byte);
  // Nothing followed within the wait: a held ESC is Esc, a sequence or
  // character cut short is one ignored key.
  void Flush();

  bool Holding() const { return state_ != State::kGround; }  // "again": more bytes may follow
  bool Ready() const { return next_ < keys_.size(); }
  // The next decoded key, kNone when none.
  int Take();
  // Drops every decoded key and whatever is held.
  void Clear();

  enum class State : uint8_t { kGround, kEsc, kCsiFirst, kCsi, kLinuxFKey, kUtf8 };

 private:
  State state_ = State::kGround;
  int utf8_left_ = 0;  // continuation bytes still to come
  // The keys decoded, from next_ on not yet taken. Emptied once all are
  // taken, so that a steady stream of bytes allocates nothing.
  std::vector<int> keys_;
  size_t next_ = 0;
};

}  // namespace tw
