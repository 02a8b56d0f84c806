#include "wall/wall_out.h"

#include <cstdint>

#include "platform/cp437.h"

namespace tw::wall {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char b : cp437) AppendUtf8(out, pf::Cp437ToUnicode(static_cast<uint8_t>(b)));
  return out;
}

Out& Out::Text(std::string_view cp437) {
  if (utf8_) {
    s_ += Cp437ToUtf8(cp437);
    return *this;
  }
  for (char b : cp437) {
    const auto byte = static_cast<uint8_t>(b);
    s_ += byte == 0 ? ' ' : byte < 0x20 ? '?' : b;
  }
  return *this;
}

}  // namespace tw::wall
