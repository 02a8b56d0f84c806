// Code page 437, the PC's character set, and Unicode: the glyph each byte
// showed on the PC screen, and the byte of a character the sysop types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pf {

// The character the PC drew for a byte: 0x00 as a blank, 0x01-0x1F and 0x7F as
// their graphic symbols, 0xFF as a no-break space.
char32_t Cp437ToUnicode(uint8_t byte);

// The byte that draws a character, -1 when code page 437 has none. A blank
// gives 0x20 (never 0x00).
int UnicodeToCp437(char32_t ch);

// Appends the UTF-8 bytes of a character.
void AppendUtf8(std::string& out, char32_t ch);
// The UTF-8 bytes of the glyph of a byte (one to three).
std::string_view Cp437GlyphUtf8(uint8_t byte);
// Every byte as the UTF-8 of the glyph the PC drew for it, controls too.
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace pf
