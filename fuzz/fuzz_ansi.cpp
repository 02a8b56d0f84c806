// Console output through the ANSI interpreter: whatever the bytes, the cursor
// stays on the screen and the text window stays ordered. The first byte picks
// a text window and where the input is cut between two writes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/console/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  pf::LocalScreen screen;
  screen.SetWindow(1 + data[0] % 25, 1 + (data[0] / 25) % 25);
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t cut = bytes.size() / 2;
  screen.Write(bytes.substr(0, cut));
  screen.Write(bytes.substr(cut));
  const bool on_screen = screen.CursorRow() >= 1 && screen.CursorRow() <= 25 && screen.CursorCol() >= 1 &&
                         screen.CursorCol() <= 80 && screen.WindowTop() <= screen.WindowBottom();
  if (!on_screen) __builtin_trap();
  return 0;
}
