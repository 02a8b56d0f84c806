#include "door/caller_keys.h"

#include <span>

namespace tw {

namespace {

using State = CallerKeyDecoder::State;

enum class Act : uint8_t {
  kKey,       // the byte is a key of its own
  kHold,      // the byte begins or goes on with a longer key
  kDone,      // the byte ends the key held: one ignored key
  kAbort,     // the key held ends before this byte, which is decoded afresh
  kContinue,  // one more continuation byte of a UTF-8 character
};

constexpr int kThisByte = -2;  // the key is the byte itself

// What a byte does in a state: the first rule whose range holds it.
struct Rule {
  uint8_t lo, hi;
  Act act;
  State next = State::kGround;
  int key = caller_key::kIgnored;  // for kKey
  int utf8_left = 0;               // for a UTF-8 lead byte
};

constexpr Rule kGround[] = {
    {0x08, 0x08, Act::kKey, State::kGround, caller_key::kBackspace},
    {0x0D, 0x0D, Act::kKey, State::kGround, caller_key::kEnter},
    {0x1B, 0x1B, Act::kHold, State::kEsc},
    {0x20, 0x7E, Act::kKey, State::kGround, kThisByte},
    {0x7F, 0x7F, Act::kKey, State::kGround, caller_key::kBackspace},
    {0xC2, 0xDF, Act::kHold, State::kUtf8, 0, 1},
    {0xE0, 0xEF, Act::kHold, State::kUtf8, 0, 2},
    {0xF0, 0xF4, Act::kHold, State::kUtf8, 0, 3},
    {0x00, 0xFF, Act::kKey},  // other controls, stray or invalid bytes above 127
};

constexpr Rule kAfterEsc[] = {
    {'[', '[', Act::kHold, State::kCsiFirst},
    {'O', 'O', Act::kHold, State::kCsi},  // SS3: its final byte (and parameters some terminals add) follow
    {0x00, 0xFF, Act::kAbort},            // Esc, and the byte a key of its own (an Alt key types its letter)
};

// Right after ESC [: the Linux console's F1-F5 are ESC [ [ and a letter.
constexpr Rule kCsiFirst[] = {
    {'[', '[', Act::kHold, State::kLinuxFKey},
    {0x20, 0x3F, Act::kHold, State::kCsi},  // parameter and intermediate bytes
    {0x40, 0x7E, Act::kDone},               // the final byte
    {0x00, 0xFF, Act::kAbort},
};

constexpr Rule kCsi[] = {
    {0x20, 0x3F, Act::kHold, State::kCsi},
    {0x40, 0x7E, Act::kDone},
    {0x00, 0xFF, Act::kAbort},
};

constexpr Rule kLinuxFKey[] = {
    {0x40, 0x7E, Act::kDone},
    {0x00, 0xFF, Act::kAbort},
};

constexpr Rule kUtf8[] = {
    {0x80, 0xBF, Act::kContinue},
    {0x00, 0xFF, Act::kAbort},
};

std::span<const Rule> RulesOf(State state) {
  switch (state) {
    case State::kGround:
      return kGround;
    case State::kEsc:
      return kAfterEsc;
    case State::kCsiFirst:
      return kCsiFirst;
    case State::kCsi:
      return kCsi;
    case State::kLinuxFKey:
      return kLinuxFKey;
    case State::kUtf8:
      return kUtf8;
  }
  return kGround;
}

const Rule& RuleFor(State state, uint8_t byte) {
  for (const Rule& r : RulesOf(state))
    if (byte >= r.lo && byte <= r.hi) return r;
  return RulesOf(state).back();  // every table ends with the whole range
}

}  // namespace

std::string CallerKeyName(int key) {
  switch (key) {
    case caller_key::kNone:
      return "none";
    case caller_key::kIgnored:
      return "ignored";
    case caller_key::kBackspace:
      return "Backspace";
    case caller_key::kEnter:
      return "Enter";
    case caller_key::kEsc:
      return "Esc";
  }
  return "'" + std::string(1, static_cast<char>(key)) + "'";
}

void CallerKeyDecoder::Push(uint8_t byte) {
  const Rule& r = RuleFor(state_, byte);
  switch (r.act) {
    case Act::kKey:
      keys_.push_back(r.key == kThisByte ? byte : r.key);
      state_ = r.next;
      return;
    case Act::kHold:
      if (state_ == State::kGround) utf8_left_ = r.utf8_left;
      state_ = r.next;
      return;
    case Act::kDone:
      keys_.push_back(caller_key::kIgnored);
      state_ = State::kGround;
      return;
    case Act::kAbort:
      Flush();
      Push(byte);  // once: in the ground state every byte has its rule
      return;
    case Act::kContinue:
      if (--utf8_left_ == 0) {
        keys_.push_back(caller_key::kIgnored);
        state_ = State::kGround;
      }
      return;
  }
}

void CallerKeyDecoder::Flush() {
  if (state_ == State::kGround) return;
  keys_.push_back(state_ == State::kEsc ? caller_key::kEsc : caller_key::kIgnored);
  state_ = State::kGround;
}

int CallerKeyDecoder::Take() {
  if (!Ready()) return caller_key::kNone;
  const int k = keys_[next_++];
  if (next_ == keys_.size()) {
    keys_.clear();
    next_ = 0;
  }
  return k;
}

void CallerKeyDecoder::Clear() {
  keys_.clear();
  next_ = 0;
  state_ = State::kGround;
}

}  // namespace tw
