#include "platform/console/keys.h"

#include <array>
#include <utility>

#include "platform/console/cp437.h"

namespace pf {

namespace {

constexpr int Extended(int scan) { return scan * 256; }

// Function keys and the door key each one is.
constexpr std::array<std::pair<int, int>, 30> kFunctionKeys = {{
    {curses_key::kEnter, key::kEnter},     {curses_key::kBackspace, key::kBackspace},
    {curses_key::kUp, key::kUp},           {curses_key::kDown, key::kDown},
    {curses_key::kLeft, key::kLeft},       {curses_key::kRight, key::kRight},
    {curses_key::kHome, key::kHome},       {curses_key::kEnd, key::kEnd},
    {curses_key::kPgUp, key::kPgUp},       {curses_key::kPgDn, key::kPgDn},
    {curses_key::kInsert, key::kIns},      {curses_key::kDelete, key::kDel},
    {curses_key::kA1, key::kHome},         {curses_key::kA3, key::kPgUp},
    {curses_key::kB2, Extended(76)},       {curses_key::kC1, key::kEnd},
    {curses_key::kC3, key::kPgDn},         {curses_key::kBackTab, Extended(15)},
    {curses_key::kF0 + 1, key::kF1},       {curses_key::kF0 + 2, key::kF2},
    {curses_key::kF0 + 3, key::kF3},       {curses_key::kF0 + 4, key::kF4},
    {curses_key::kF0 + 5, key::kF5},       {curses_key::kF0 + 6, key::kF6},
    {curses_key::kF0 + 7, key::kF7},       {curses_key::kF0 + 8, key::kF8},
    {curses_key::kF0 + 9, key::kF9},       {curses_key::kF0 + 10, key::kF10},
    {curses_key::kF0 + 11, Extended(133)}, {curses_key::kF0 + 12, Extended(134)},
}};

// PC scan codes of the letter keys a to z: Esc and a letter is that letter
// with Alt held.
constexpr std::array<uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

int AltLetter(char32_t ch) {
  if (ch >= 'a' && ch <= 'z') return Extended(kLetterScan[ch - 'a']);
  if (ch >= 'A' && ch <= 'Z') return Extended(kLetterScan[ch - 'A']);
  return 0;
}

// The key of a character on its own; 0 when it is no key.
int CharKey(char32_t ch) {
  switch (ch) {
    case '\r':
    case '\n':
      return key::kEnter;
    case 8:
    case 127:
      return key::kBackspace;
    case 0:  // Ctrl-@
    case 3:  // Ctrl-C: the terminal is raw, so it arrives here and is dropped
      return 0;
  }
  if (ch < 127) return static_cast<int>(ch);
  // Anything beyond ASCII counts only when it is one of the PC's own
  // characters above 127: a typed smiley is no Ctrl-A.
  int b = UnicodeToCp437(ch);
  return b >= 128 ? b : 0;
}

}  // namespace

std::string KeyString(int code) {
  if (code < 256) return std::string(1, static_cast<char>(code));
  return std::string{'\0', static_cast<char>(code / 256)};
}

int KeyCode(std::string_view key) {
  if (key.empty()) return 0;
  int code = static_cast<unsigned char>(key[0]);
  if (key.size() > 1) code += 256 * static_cast<unsigned char>(key[1]);
  return code;
}

void KeyDecoder::PushChar(char32_t ch) {
  if (esc_held_) {
    if (int alt = AltLetter(ch)) {
      esc_held_ = false;
      Emit(alt);
      return;
    }
    Release();
  }
  if (ch == 27) {
    esc_held_ = true;
    return;
  }
  if (int code = CharKey(ch)) Emit(code);
}

void KeyDecoder::PushKey(int curses_key) {
  Release();
  for (const auto& [from, to] : kFunctionKeys) {
    if (from == curses_key) {
      Emit(to);
      return;
    }
  }
}

void KeyDecoder::Flush() { Release(); }

void KeyDecoder::Release() {
  if (!esc_held_) return;
  esc_held_ = false;
  Emit(key::kEsc);
}

std::string KeyDecoder::Take() {
  if (keys_.empty()) return {};
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

void KeyDecoder::Clear() {
  keys_.clear();
  esc_held_ = false;
}

}  // namespace pf
