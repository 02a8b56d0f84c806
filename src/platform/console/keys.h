// The sysop keyboard decoder: what the terminal library reads (characters and
// function-key numbers) in, DOS key strings out. It owns no descriptor and no
// clock: an Esc that may begin an Alt key is held until the next input decides,
// or until the caller, after the short Esc wait, calls Flush().
#pragma once

#include <deque>
#include <string>

#include "platform/console/console.h"

namespace pf {

// Function-key numbers as the curses library reports them (KEY_DOWN ...). The
// console checks at compile time that they are the library's own.
namespace curses_key {
constexpr int kDown = 0402, kUp = 0403, kLeft = 0404, kRight = 0405, kHome = 0406, kBackspace = 0407;
constexpr int kF0 = 0410;  // F(n) is kF0 + n
constexpr int kDelete = 0512, kInsert = 0513, kPgDn = 0522, kPgUp = 0523, kBackTab = 0541, kEnter = 0527;
constexpr int kA1 = 0534, kA3 = 0535, kB2 = 0536, kC1 = 0537, kC3 = 0540;  // keypad corners and centre
constexpr int kEnd = 0550, kResize = 0632;
}  // namespace curses_key

class KeyDecoder {
 public:
  // A character read (wget_wch gave OK).
  void PushChar(char32_t ch);
  // A function key read (wget_wch gave KEY_CODE_YES).
  void PushKey(int curses_key);
  // Nothing followed a held Esc within the Esc wait: it is Esc.
  void Flush();

  bool Holding() const { return esc_held_; }  // an Esc waits for what follows
  bool Ready() const { return !keys_.empty(); }
  // The next decoded key as a DOS key string, empty when none.
  std::string Take();
  // Drop every decoded key and a held Esc.
  void Clear();

 private:
  void Emit(int code) { keys_.push_back(KeyString(code)); }
  void Release();  // a held Esc is Esc after all

  std::deque<std::string> keys_;
  bool esc_held_ = false;
};

}  // namespace pf
