// One line of a picture: it starts with a cursor forward to its first
// column and carries its own colours and code page 437 box and block
// characters, and is sent with one DoorDisplay call.
#pragma once

#include <string>
#include <string_view>

#include "door/door.h"
#include "door/text.h"

namespace tw {

// CP437 characters used by the pictures.
namespace cp437 {
constexpr char kUpperHalf = '\xdf', kLowerHalf = '\xdc', kFull = '\xdb', kLeftHalf = '\xdd', kRightHalf = '\xde';
constexpr char kH = '\xc4', kV = '\xb3', kTL = '\xda', kTR = '\xbf', kBL = '\xc0', kBR = '\xd9';
constexpr char kTeeL = '\xc3', kTeeR = '\xb4';
}  // namespace cp437

class ArtLine {
 public:
  // Moves right to column c with a cursor-forward sequence.
  ArtLine& To(int c) {
    if (c > col_) s_ += "\x1b[" + Num(c - col_) + "C";
    col_ = c > col_ ? c : col_;
    return *this;
  }
  ArtLine& Colour(int fg, int bg) {
    static const char kAnsi[] = "04261537";  // PC colour -> ANSI colour digit
    s_ += std::string("\x1b[") + (fg > 7 ? "1" : "0") + ";3" + kAnsi[fg & 7] + ";4" + kAnsi[bg & 7] + "m";
    return *this;
  }
  ArtLine& Put(std::string_view text) {
    s_ += text;
    col_ += static_cast<int>(text.size());
    return *this;
  }
  ArtLine& Put(char c) { return Put(std::string_view(&c, 1)); }
  ArtLine& Rep(char c, int n) { return Put(std::string(static_cast<size_t>(n), c)); }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
  int col_ = 1;
};

// A picture line at its row: Foreground 4 on Background 7, the current
// column (the line moves itself), a line feed after it.
inline void SendArtLine(DoorSession& s, int row, const ArtLine& line) {
  DoorDisplay(s, line.str(), {.fg = 4, .bg = 7, .row = row, .lf = 1});
}

}  // namespace tw
