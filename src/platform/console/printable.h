// Text that came from elsewhere (what a door's socket says: its facts, why
// it refuses) made fit to print on the sysop's terminal: nothing in it can
// move the cursor, change colours, retitle the window or answer back.
#pragma once

#include <string>
#include <string_view>

namespace pf {

// Printable ASCII and well-formed UTF-8 characters from U+00A0 up pass as
// they are. Everything else is shown, never acted on: a C0 control byte as
// a caret and its letter (ESC is ^[, a line feed ^J), DEL as ^?, and each
// byte of a C1 control character (U+0080 to U+009F) or of what is no UTF-8
// character as \xNN (CSI, U+009B, is \xC2\x9B).
std::string PrintableText(std::string_view untrusted);

}  // namespace pf
