// The telnet parser on any received bytes: it never yields more bytes than
// it was given, every answer is one whole negotiation (IAC, a verb, an
// option), and it never answers more than once for every three bytes in.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/line/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pf::TelnetParser p;
  std::string replies = p.Start(), out;
  const size_t offers = replies.size();
  p.Push(std::string_view(reinterpret_cast<const char*>(data), size), out, replies);
  if (out.size() > size) __builtin_trap();
  if ((replies.size() - offers) % 3 != 0 || replies.size() - offers > size) __builtin_trap();
  for (size_t i = offers; i < replies.size(); i += 3) {
    const auto verb = static_cast<uint8_t>(replies[i + 1]);
    if (static_cast<uint8_t>(replies[i]) != pf::telnet::kIac || verb < pf::telnet::kWill) __builtin_trap();
  }
  return 0;
}
