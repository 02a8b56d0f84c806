// A JAM base of arbitrary bytes (laid out as for fuzz_jam) merged into the
// network wall's cache twice: the boards kept are within `keep`, each MSGID
// once, every line and name one a board may hold; and the cache and the
// state come back from their bytes as they were.
#include <cstdint>
#include <set>
#include <string>

#include "board/net_cache.h"
#include "door/text.h"
#include "jam_of_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::jam::MemoryFiles f;
  if (!JamOfBytes(data, size, f)) return 0;
  tw::NetConfig c;
  c.address = *tw::ftn::ParseAddress("21:1/100");
  c.keep = 3;
  tw::NetCache cache;
  tw::NetState state;
  try {
    for (int pass = 0; pass < 2; ++pass)
      tw::MergeBatch(cache, state, c, tw::jam::ReadAfter(f, cache.mark.last, {4096, 4096, 64}), 0x6B000000, 0);
  } catch (const tw::jam::BaseError&) {
    return 0;
  }
  if (cache.boards.size() > 3) __builtin_trap();
  std::set<std::string> keys;
  for (const tw::NetCacheBoard& b : cache.boards) {
    if (!keys.insert(b.key).second || b.owner.empty() || tw::HasControls(b.owner + b.bbs)) __builtin_trap();
    for (const std::string& l : b.lines)
      if (l.size() > 50 || tw::HasControls(l)) __builtin_trap();
  }
  tw::NetCache back = tw::DecodeNetCache(tw::EncodeNetCache(cache));
  if (back.mark != cache.mark || back.boards != cache.boards) __builtin_trap();
  const std::string text = tw::EncodeNetState(state);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
    lines.push_back(text.substr(at, text.find('\n', at) - at));
  tw::NetState again = tw::DecodeNetState(lines);
  if (again.gone != state.gone || again.serial != state.serial) __builtin_trap();
  return 0;
}
