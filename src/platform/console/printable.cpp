#include "platform/console/printable.h"

#include <cstdint>

namespace pf {

namespace {

// The length of the well-formed UTF-8 character at the start of s and its
// code point; 0 when it is none (a stray continuation byte, an overlong
// form, a surrogate, beyond U+10FFFF, cut short).
size_t Utf8Character(std::string_view s, char32_t& ch) {
  const auto b0 = static_cast<uint8_t>(s[0]);
  size_t len = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, min = 0x80, ch = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, min = 0x800, ch = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, min = 0x10000, ch = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    ch = (ch << 6) | (b & 0x3F);
  }
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0;
  return len;
}

void Hex(std::string& out, uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[b >> 4];
  out += kDigits[b & 0x0F];
}

}  // namespace

std::string PrintableText(std::string_view untrusted) {
  std::string out;
  out.reserve(untrusted.size());
  while (!untrusted.empty()) {
    const auto b = static_cast<uint8_t>(untrusted[0]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      untrusted.remove_prefix(1);
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      out += '^';
      out += static_cast<char>(b ^ 0x40);
      untrusted.remove_prefix(1);
      continue;
    }
    char32_t ch = 0;
    const size_t len = Utf8Character(untrusted, ch);
    if (len == 0 || ch < 0xA0) {
      // C1 controls are shown byte by byte, as the bytes of no character are.
      for (size_t i = 0; i < (len == 0 ? 1 : len); ++i) Hex(out, static_cast<uint8_t>(untrusted[i]));
      untrusted.remove_prefix(len == 0 ? 1 : len);
      continue;
    }
    out.append(untrusted.substr(0, len));
    untrusted.remove_prefix(len);
  }
  return out;
}

}  // namespace pf
