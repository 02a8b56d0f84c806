// The caller's character set. The door's texts, files and pictures are code
// page 437; a caller whose terminal takes UTF-8 gets each glyph as its UTF-8
// character instead. Only the bytes sent to the caller change: the local
// screen and everything stored stay code page 437.
#pragma once

#include <string>
#include <string_view>

#include "door/session.h"

namespace tw {

// TACKWALL_CHARSET: "cp437" (or unset, or anything else) sends the bytes as
// they are; "utf-8" converts them; "auto" asks the terminal after the ANSI
// probe. Case and a missing hyphen do not matter ("UTF8").
enum class CharsetSetting { kCp437, kUtf8, kAuto };
CharsetSetting CharsetSettingOf(std::string_view value);

// Code page 437 as a UTF-8 terminal takes it: every byte the PC drew as a
// glyph becomes that glyph's UTF-8 character (the box and block characters,
// the symbols of 0x01-0x1F, 0x7F), and the controls a terminal acts on stay
// as they are: NUL, BEL, BS, TAB, LF, FF, CR and ESC. The escape sequences
// the door builds are ESC and ASCII only, so they pass unchanged.
std::string Cp437ToTerminalUtf8(std::string_view cp437);
// Whether a byte goes to a UTF-8 terminal as a control rather than a glyph.
bool ActsAsControl(unsigned char byte);

// Sends text to the caller in the caller's character set.
void SendToCaller(DoorSession& s, std::string_view cp437);

}  // namespace tw
