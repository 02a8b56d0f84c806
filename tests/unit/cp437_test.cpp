#include "platform/console/cp437.h"

#include <gtest/gtest.h>

namespace pf {
namespace {

struct Glyph {
  uint8_t byte;
  char32_t unicode;
};

// Known points across the page: the control-range symbols, ASCII, the
// accented letters, the line and block drawing characters, the last byte.
constexpr Glyph kKnown[] = {
    {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x07, U'\u2022'}, {0x08, U'\u25D8'},
    {0x0A, U'\u25D9'}, {0x0F, U'\u263C'}, {0x10, U'\u25BA'}, {0x11, U'\u25C4'}, {0x13, U'\u203C'}, {0x14, U'\u00B6'},
    {0x15, U'\u00A7'}, {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0x1A, U'\u2192'}, {0x1B, U'\u2190'}, {0x1C, U'\u221F'},
    {0x1E, U'\u25B2'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
    {0x80, U'\u00C7'}, {0x81, U'\u00FC'}, {0x82, U'\u00E9'}, {0x9B, U'\u00A2'}, {0x9E, U'\u20A7'}, {0x9F, U'\u0192'},
    {0xA8, U'\u00BF'}, {0xB0, U'\u2591'}, {0xB1, U'\u2592'}, {0xB2, U'\u2593'}, {0xB3, U'\u2502'}, {0xB4, U'\u2524'},
    {0xBA, U'\u2551'}, {0xBB, U'\u2557'}, {0xBC, U'\u255D'}, {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xC1, U'\u2534'},
    {0xC2, U'\u252C'}, {0xC3, U'\u251C'}, {0xC4, U'\u2500'}, {0xC5, U'\u253C'}, {0xC8, U'\u255A'}, {0xC9, U'\u2554'},
    {0xCD, U'\u2550'}, {0xD9, U'\u2518'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xDD, U'\u258C'},
    {0xDE, U'\u2590'}, {0xDF, U'\u2580'}, {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'}, {0xEA, U'\u03A9'}, {0xF8, U'\u00B0'},
    {0xFA, U'\u00B7'}, {0xFB, U'\u221A'}, {0xFD, U'\u00B2'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
};

TEST(Cp437Test, KnownGlyphs) {
  for (const Glyph& g : kKnown) {
    EXPECT_EQ(Cp437ToUnicode(g.byte), g.unicode) << "byte " << int(g.byte);
  }
}

TEST(Cp437Test, EveryByteHasItsOwnGlyphAndComesBack) {
  EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(0x00)), 0x20);  // a blank is typed as 0x20
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << "byte " << b;
  }
}

TEST(Cp437Test, CharactersWithoutAByte) {
  // Control characters have no glyph of their own; U+12663 must not be
  // taken for U+2663 (a club, byte 5) by a narrowing lookup.
  for (char32_t ch : {U'\0', U'\u0001', U'\u001B', U'\u0085', U'\u20AC', U'\u00F8', U'\U00012663', U'\U0001F600'}) {
    EXPECT_EQ(UnicodeToCp437(ch), -1) << "U+" << std::hex << uint32_t(ch);
  }
}

TEST(Cp437Test, Utf8OfCharacters) {
  const struct {
    char32_t ch;
    std::string utf8;
  } cases[] = {
      {U'A', "A"},
      {U'\u00E9', "\xc3\xa9"},
      {U'\u2554', "\xe2\x95\x94"},
      {U'\U0001F600', "\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendUtf8(out, c.ch);
    EXPECT_EQ(out, c.utf8) << uint32_t(c.ch);
  }
}

// Every byte as its glyph, controls too; one UTF-8 character a byte.
TEST(Cp437Test, GlyphsAsUtf8) {
  for (int b = 0; b < 256; ++b) {
    std::string want;
    AppendUtf8(want, Cp437ToUnicode(static_cast<uint8_t>(b)));
    EXPECT_EQ(Cp437GlyphUtf8(static_cast<uint8_t>(b)), want) << b;
  }
  EXPECT_EQ(Cp437ToUtf8(std::string("\0\x01"
                                    "a\xc9\xff",
                                    5)),
            " \u263a"
            "a\u2554\u00a0");
}

}  // namespace
}  // namespace pf
