// What a door's socket says, as the console prints it: text passes, and
// every byte that could act on the sysop's terminal is shown instead.
#include "platform/console/printable.h"

#include <gtest/gtest.h>

namespace pf {
namespace {

TEST(PrintableText, ShowsEveryControlAndPassesText) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"node 3 may be attached to only by the user it runs as and by root",
       "node 3 may be attached to only by the user it runs as and by root"},
      {"menu\x1b[2J\x1b]0;owned\x07", "menu^[[2J^[]0;owned^G"},
      {std::string("\0\t\n\r\x1f\x7f", 6), "^@^I^J^M^_^?"},
      // UTF-8 text, continuation bytes from 0x80 to 0x9F included.
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0"},
      // C1 controls, as characters and as the bare bytes of 8-bit terminals.
      {std::string("\xc2\x9b") + "2J\xc2\x85", "\\xC2\\x9B2J\\xC2\\x85"},
      {std::string("\x9b") + "31m\x90q\x9c", "\\x9B31m\\x90q\\x9C"},
      // No characters: overlong, a surrogate, past U+10FFFF, cut short.
      {"\xc0\xaf\xed\xa0\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"\xe2\x82X\xe2\x82", "\\xE2\\x82X\\xE2\\x82"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace pf
