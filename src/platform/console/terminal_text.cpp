/*
 * Sets the process-wide character type and converts code page 437 bytes through Unicode with
 * wcrtomb, which obeys that setting, so it must be chosen first.
 */
#include "platform/console/terminal_text.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>

#include "platform/console/cp437.h"

namespace pf {

void ChooseUtf8CharacterType() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string Cp437InLocale(std::string_view cp437) {
  std::string out;
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (char ch : cp437) {
    const size_t len = std::wcrtomb(bytes, static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(ch))), &state);
    if (len == static_cast<size_t>(-1)) {
      out += '?';
      // A failed wcrtomb leaves the state unspecified, so it is reset before the next byte.
      state = {};
    } else {
      out.append(bytes, len);
    }
  }
  return out;
}

}  // namespace pf
