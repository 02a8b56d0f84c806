#include "wall/wall_out.h"

#include <cstdint>

#include "platform/console/cp437.h"

namespace tw::wall {

std::string TypedToCp437(std::string_view typed) {
  std::string out;
  for (size_t i = 0; i < typed.size();) {
    const auto lead = static_cast<uint8_t>(typed[i]);
    const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= typed.size()) return std::string(typed);
    char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : (lead & 0x0F);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(typed[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::string(typed);
      c = (c << 6) | (next & 0x3F);
    }
    const int byte = c < 0x80 ? static_cast<int>(c) : pf::UnicodeToCp437(c);
    if (byte < 0) return std::string(typed);
    out += static_cast<char>(byte);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

Out& Out::Text(std::string_view cp437) {
  if (utf8_) {
    s_ += pf::Cp437ToUtf8(cp437);
    return *this;
  }
  for (char b : cp437) {
    const auto byte = static_cast<uint8_t>(b);
    s_ += byte == 0 ? ' ' : byte < 0x20 ? '?' : b;
  }
  return *this;
}

}  // namespace tw::wall
