// What the wall tools print: their own words and markup as they are, and the
// text of the files (code page 437) as UTF-8, or as code page 437 bytes when
// asked for and not printed to a terminal.
#pragma once

#include <string>
#include <string_view>

namespace tw::wall {

// What the sysop typed (UTF-8) as the code page 437 bytes that draw it; the
// bytes as they are when they are not UTF-8 or hold a character code page
// 437 does not have.
std::string TypedToCp437(std::string_view typed);

class Out {
 public:
  explicit Out(bool utf8) : utf8_(utf8) {}
  // The tool's own words and markup (ASCII), as they are.
  Out& Raw(std::string_view ascii) {
    s_ += ascii;
    return *this;
  }
  // Text of the files. As code page 437 bytes, the bytes a terminal would
  // act on instead of drawing them (below 0x20) are never sent: a NUL, which
  // the PC drew as a blank, is a blank and the others are '?'.
  Out& Text(std::string_view cp437);
  bool utf8() const { return utf8_; }
  const std::string& str() const { return s_; }

 private:
  bool utf8_;
  std::string s_;
};

}  // namespace tw::wall
