// Code page 437 to a UTF-8 terminal: every glyph as its character, the
// controls and the door's escape sequences as they are.
#include "door/charset.h"

#include <gtest/gtest.h>

#include "door/door.h"
#include "platform/console/cp437.h"
#include "support/harness.h"

namespace tw::test {
namespace {

// A UTF-8 decoder of its own: the characters of bytes, -1 for a malformed one.
std::u32string DecodeUtf8(std::string_view bytes) {
  std::u32string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > bytes.size()) return {static_cast<char32_t>(-1)};
    char32_t c = n == 1 ? lead : lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return {static_cast<char32_t>(-1)};
      c = (c << 6) | (next & 0x3F);
    }
    out += c;
    i += n;
  }
  return out;
}

TEST(Charset, SettingOfTheVariable) {
  const std::pair<const char*, CharsetSetting> cases[] = {
      {"", CharsetSetting::kCp437},       {"cp437", CharsetSetting::kCp437},  {"CP437", CharsetSetting::kCp437},
      {"utf-8", CharsetSetting::kUtf8},   {"UTF-8", CharsetSetting::kUtf8},   {"utf8", CharsetSetting::kUtf8},
      {" utf-8 ", CharsetSetting::kUtf8}, {"auto", CharsetSetting::kAuto},    {"AUTO", CharsetSetting::kAuto},
      {"latin1", CharsetSetting::kCp437}, {"utf-16", CharsetSetting::kCp437},
  };
  for (const auto& [value, setting] : cases) EXPECT_EQ(CharsetSettingOf(value), setting) << value;
}

// All 256 bytes, each on its own: a control the terminal acts on comes out
// as it is; every other byte comes out as one UTF-8 character, the glyph
// the PC drew, which maps back to the same byte.
TEST(Charset, EveryByteOutAndBack) {
  const std::string controls("\x00\x07\x08\x09\x0a\x0c\x0d\x1b", 8);
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const std::string in(1, static_cast<char>(byte));
    const std::string out = Cp437ToTerminalUtf8(in);
    if (controls.find(static_cast<char>(byte)) != std::string::npos) {
      EXPECT_TRUE(ActsAsControl(byte)) << b;
      EXPECT_EQ(out, in) << b;
      continue;
    }
    EXPECT_FALSE(ActsAsControl(byte)) << b;
    const std::u32string chars = DecodeUtf8(out);
    ASSERT_EQ(chars.size(), 1u) << b;
    EXPECT_EQ(chars[0], pf::Cp437ToUnicode(byte)) << b;
    EXPECT_EQ(pf::UnicodeToCp437(chars[0]), b) << b;
    EXPECT_EQ(out, pf::Cp437GlyphUtf8(byte)) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(out, in) << b;  // ASCII is UTF-8 already
    }
  }
}

// Text, pictures and the escape sequences the door builds in one stream.
TEST(Charset, OnlyTextIsConverted) {
  const struct {
    std::string in, out;
  } cases[] = {
      {E("[5;10f") + E("[1;33;44m") + "abc" + E("[0m"), E("[5;10f") + E("[1;33;44m") + "abc" + E("[0m")},
      {E("[1;37;40m") + E("[2J") + E("[H"), E("[1;37;40m") + E("[2J") + E("[H")},
      {E("[11C") + E("[0;33;40m") + "\xdb\xdf\xdc", E("[11C") + E("[0;33;40m") + "\u2588\u2580\u2584"},
      {"\xc9\xcd\xbb\r\n\xc8\xcd\xbc", "\u2554\u2550\u2557\r\n\u255a\u2550\u255d"},
      {"caf\x82 \x9c"
       "5 \xe1 \xf8",
       "caf\u00e9 \u00a35 \u00df \u00b0"},
      {"\x03\x10\x1e\x7f", "\u2665\u25ba\u25b2\u2302"},
      {std::string("line\0\r\n", 7), std::string("line\0\r\n", 7)},
      {"\b \b\a\f\t", "\b \b\a\f\t"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437ToTerminalUtf8(c.in), c.out) << c.in;
}

TEST(Charset, SendToCallerConvertsOnlyForAUtf8Terminal) {
  Harness h;
  DoorSession& s = h.Remote();
  SendToCaller(s, "\xc4\xb3");
  EXPECT_EQ(h.line->Sent(), "\xc4\xb3");
  h.line->ClearSent();
  s.term.CallerUtf8 = true;
  SendToCaller(s, "\xc4\xb3");
  EXPECT_EQ(h.line->Sent(), "\u2500\u2502");
}

// DoorDisplay to a UTF-8 caller: the same positions, colours and cursor, the
// glyphs as UTF-8; the local screen keeps its code page 437 bytes.
TEST(Charset, DisplayToAUtf8Caller) {
  Harness h;
  DoorSession& s = h.Remote();
  s.term.CallerUtf8 = true;
  DoorDisplay(s, "\xda\xc4\xbf caf\x82", {.fg = 14, .bg = 1, .row = 5, .col = 10});
  EXPECT_EQ(h.line->Sent(), E("[5;10f") + E("[1;33;44m") + "\u250c\u2500\u2510 caf\u00e9" + E("[0m"));
  EXPECT_EQ(s.term.CursorCol, 18);  // eight characters, whatever their bytes
  EXPECT_EQ(h.Text(5, 10, 8), "\xda\xc4\xbf caf\x82");
}

}  // namespace
}  // namespace tw::test
