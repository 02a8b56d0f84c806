// The attach socket on any bytes a peer sends, in pieces as a socket gives
// them: the reader never holds more than a message and a piece, no message
// is longer than the longest, every decoder takes any payload (the screen's
// cursor and its status rows stay on the screen), and what the console
// would print of it has no control byte left.
#include <cstddef>
#include <cstdint>
#include <string>

#include "attach/attach_wire.h"
#include "platform/console/printable.h"
#include "platform/machine/node_facts.h"

namespace {
void CheckPrintable(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(s[i]), next = i + 1 < s.size() ? static_cast<uint8_t>(s[i + 1]) : 0;
    if (b < 0x20 || b == 0x7F || (b == 0xC2 && next >= 0x80 && next <= 0x9F)) __builtin_trap();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t piece = size > 0 ? data[0] % 64 + 1 : 1;
  pf::wire::Reader reader;
  pf::LocalScreen screen;
  std::string as_screen(bytes);
  as_screen.resize(pf::wire::kScreenPayload);
  for (const std::string& s : {std::string(bytes), as_screen}) pf::wire::DecodeScreen(s, screen);
  for (size_t at = 0; at < size && reader.Push(bytes.substr(at, piece)); at += piece) {
    while (auto m = reader.Next()) {
      int rows = 0, cols = 0;
      if (m->payload.size() > pf::wire::kMaxPayload) __builtin_trap();
      pf::wire::DecodeHello(m->payload);
      pf::wire::DecodeSize(m->payload, rows, cols);
      pf::wire::DecodeScreen(m->payload, screen);
      pf::wire::DecodeChanges(m->payload, screen);
      int first = 0, count = 0;
      if (pf::wire::DecodeStatusRows(m->payload, first, count)) screen.SetStatusRows(first, count);
      if (auto f = pf::DecodeFacts(m->payload)) CheckPrintable(pf::PrintableText(f->doing + f->line + f->caller));
      CheckPrintable(pf::PrintableText(m->payload));
    }
    if (reader.Held() > pf::wire::kMaxPayload + 3 + piece) __builtin_trap();
  }
  if (screen.CursorRow() < 1 || screen.CursorRow() > 25 || screen.CursorCol() < 1 || screen.CursorCol() > 80)
    __builtin_trap();
  if (screen.StatusFirst() < 1 || screen.StatusCount() < 0 || screen.StatusFirst() + screen.StatusCount() > 26)
    __builtin_trap();
  return 0;
}
