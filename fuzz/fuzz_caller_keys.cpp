// The caller's key decoder on any bytes: two bytes an event, the first
// saying whether the wait ends after it and whether the keys are taken, the
// second the byte pushed. Every key it yields is one the input takes, and
// after the wait nothing is held.
#include <cstddef>
#include <cstdint>

#include "door/caller_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::CallerKeyDecoder d;
  for (size_t i = 0; i + 2 <= size; i += 2) {
    d.Push(data[i + 1]);
    if (data[i] & 1) {
      d.Flush();
      if (d.Holding()) __builtin_trap();
    }
    if (data[i] & 2) continue;  // keys left to pile up
    while (d.Ready()) {
      const int k = d.Take();
      bool valid = k == tw::caller_key::kIgnored || k == tw::caller_key::kBackspace || k == tw::caller_key::kEnter ||
                   k == tw::caller_key::kEsc || (k >= 32 && k <= 126);
      if (!valid) __builtin_trap();
    }
  }
  return 0;
}
