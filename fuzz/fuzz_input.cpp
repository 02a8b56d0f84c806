// The line editor on any bytes the caller sends. The first byte shapes the
// input (the most characters, auto-Enter, echo, a time-out), the second
// places it; the rest is the caller's typing, a few inputs in a row. What
// comes back is printable text within the length asked for, the cursor
// stays on the caller's screen, and no byte from the line is ever a sysop
// key: no shell, no chat, the time, the level and the toggles untouched.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/door.h"
#include "door/end.h"
#include "support/harness.h"

namespace {

bool Printable(char c) { return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 126; }

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  tw::test::Harness h;
  tw::DoorSession& s = h.Remote();
  s.format = tw::DropFormat::kGtUserBbs;  // a drop file that is not written back
  tw::InputRequest r;
  r.max_length = data[0] & 0x3f;
  r.auto_enter = (data[0] >> 6) & 1;
  r.echo = (data[0] >> 7) & 1 ? 1 : 0;
  r.timeout = data[1] & 1 ? 20 : 0;
  r.row = 1 + data[1] % 23;
  r.col = 1 + (data[1] >> 1) % 80;
  h.line->Receive(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  const int32_t level = s.caller.SecurityLevel;
  auto sysop_untouched = [&] {
    Check(h.shell->runs == 0 && s.sysop.ChatActive == 0 && s.supervision.TimeAdjust == 0 &&
          s.caller.SecurityLevel == level);
    Check(s.sysop.PrinterOn == 0 && s.sysop.PageBell == 0 && s.sysop.CallerAlarm == 0 && s.sysop.HelpShown == 0);
  };
  try {
    for (int call = 0; call < 8; ++call) {
      const tw::InputResult read = tw::DoorInput(s, r);
      sysop_untouched();
      Check(s.term.CursorRow >= 1 && s.term.CursorRow <= 23 && s.term.CursorCol >= 1 && s.term.CursorCol <= 80);
      Check(read.text == s.term.InputTyped);
      if (r.timeout != 0 && read.text == "-1") continue;
      Check(read.end == tw::InputEnd::kEnter || read.end == tw::InputEnd::kLimit);
      for (char c : read.text) Check(Printable(c));
      if (r.max_length > 0) Check(read.text.size() <= static_cast<size_t>(r.max_length));
    }
  } catch (const tw::SessionEnd&) {
    // The caller went quiet: the keyboard time-out ended the session.
  }
  sysop_untouched();
  return 0;
}
