// The key decoder on any stream of input events: three bytes an event (kind,
// then the value low byte first). Every key it yields is one character or a
// zero byte and a scan code, and after the Esc wait nothing is held.
#include <cstddef>
#include <cstdint>

#include "platform/console/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pf::KeyDecoder d;
  for (size_t i = 0; i + 3 <= size; i += 3) {
    int value = data[i + 1] | (data[i + 2] << 8);
    switch (data[i] % 4) {
      case 0:
        d.PushChar(static_cast<char32_t>(value));
        break;
      case 1:  // mostly ASCII and Esc
        d.PushChar(static_cast<char32_t>(value & 0x7F));
        break;
      case 2:
        d.PushKey(value);
        break;
      case 3:
        d.Flush();
        if (d.Holding()) __builtin_trap();
        break;
    }
    while (d.Ready()) {
      std::string k = d.Take();
      bool one = k.size() == 1 && k[0] != '\0' && k[0] != 3;
      bool extended = k.size() == 2 && k[0] == '\0' && k[1] != '\0';
      if (!one && !extended) __builtin_trap();
    }
  }
  return 0;
}
