// Text for the sysop's own terminal, in the character type of its locale:
// the curses console and an attached console's tables both paint the PC's
// characters there.
#pragma once

#include <string>
#include <string_view>

namespace pf {

// The curses library wants the character type of a UTF-8 locale to show the
// glyphs. Only the character type is taken from the environment, so number
// and time formats elsewhere stay as they are; a plain C locale (no LANG, as
// under a service manager or a fresh shell) gets C.UTF-8, which every
// terminal emulator of today speaks.
void ChooseUtf8CharacterType();

// Each code page 437 byte as the character the PC drew for it, in the
// locale's multibyte form; "?" for one the locale cannot show.
std::string Cp437InLocale(std::string_view cp437);

}  // namespace pf
