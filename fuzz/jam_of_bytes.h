// For the targets that read a JAM base: arbitrary bytes laid out as one,
// two length bytes each for the .jhr and the .jdt, then their bytes, the
// rest the .jdx.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/jam/base.h"

// False for input too short to say the lengths.
inline bool JamOfBytes(const uint8_t* data, size_t size, tw::jam::MemoryFiles& f) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (in.size() < 4) return false;
  const size_t jhr = static_cast<uint8_t>(in[0]) | static_cast<uint8_t>(in[1]) << 8;
  const size_t jdt = static_cast<uint8_t>(in[2]) | static_cast<uint8_t>(in[3]) << 8;
  in.remove_prefix(4);
  f[tw::jam::Part::kHeaders] = std::string(in.substr(0, jhr));
  f[tw::jam::Part::kText] = std::string(in.substr(std::min(jhr, in.size()), jdt));
  f[tw::jam::Part::kIndex] = std::string(in.substr(std::min(jhr + jdt, in.size())));
  return true;
}
