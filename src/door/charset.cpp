#include "door/charset.h"

#include "door/text.h"
#include "platform/console/cp437.h"

namespace tw {

CharsetSetting CharsetSettingOf(std::string_view value) {
  const std::string v = Lower(Trim(value));
  if (v == "utf-8" || v == "utf8") return CharsetSetting::kUtf8;
  if (v == "auto") return CharsetSetting::kAuto;
  return CharsetSetting::kCp437;
}

bool ActsAsControl(unsigned char byte) {
  switch (byte) {
    case 0x00:  // the pad after each line of a text file
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0C:  // the clear screen of a caller without ANSI
    case 0x0D:
    case 0x1B:
      return true;
  }
  return false;
}

std::string Cp437ToTerminalUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 0x20 && b < 0x7F) || ActsAsControl(b)) {
      out += c;
    } else {
      out += pf::Cp437GlyphUtf8(b);
    }
  }
  return out;
}

void SendToCaller(DoorSession& s, std::string_view cp437) {
  if (s.term.CallerUtf8) {
    s.m.line->Send(Cp437ToTerminalUtf8(cp437));
  } else {
    s.m.line->Send(cp437);
  }
}

}  // namespace tw
