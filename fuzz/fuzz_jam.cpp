// A JAM base of arbitrary bytes (two length bytes each for the .jhr and the
// .jdt, then their bytes, the rest the .jdx) read by the base's reader and
// every message by the wall's parser: nothing past the limits, nothing a
// board may not hold; and a message appended to it reads back as written.
#include <cstdint>
#include <string>

#include "board/net_message.h"
#include "door/jam/base.h"
#include "door/text.h"
#include "jam_of_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::jam::MemoryFiles f;
  if (!JamOfBytes(data, size, f)) return 0;
  tw::jam::Limits limits{4096, 4096, 64};
  try {
    tw::jam::Batch b = tw::jam::ReadAfter(f, 0, limits);
    if (b.entries.size() > limits.max_messages) __builtin_trap();
    for (const tw::jam::Entry& e : b.entries) {
      if (!e.message) continue;
      if (e.message->text.size() > limits.max_text_bytes) __builtin_trap();
      tw::NetMessage m = tw::ParseNetMessage(*e.message);
      if (auto* nb = std::get_if<tw::NetBoard>(&m)) {
        if (nb->owner.empty() || nb->owner.size() > 30 || tw::HasControls(nb->owner + nb->bbs)) __builtin_trap();
        for (const std::string& l : nb->lines)
          if (l.size() > 50 || tw::HasControls(l)) __builtin_trap();
      }
    }
    tw::jam::MessageHeader h;
    h.subfields = {{tw::jam::field::kSenderName, 0, "Jane"}};
    const uint32_t n = tw::jam::Append(f, h, "text\r", 0, tw::jam::Layout::kSevenBit);
    tw::jam::Batch again = tw::jam::ReadAfter(f, n - 1, limits);
    if (again.entries.empty() || !again.entries[0].message || again.entries[0].number != n) __builtin_trap();
    const std::string& text = again.entries[0].message->text;
    if (text.size() < 5 || text.substr(text.size() - 5) != "text\r") __builtin_trap();
  } catch (const tw::jam::BaseError&) {
  }
  return 0;
}
