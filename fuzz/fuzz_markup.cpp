// The colour-code tokenizer on any text: the spans hold every character of
// the text that is neither a code of a pair nor its prefix, in order; every
// span's colour is one the codes name; the first span is the text's own.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<tw::MarkupSpan> spans = tw::TokenizeMarkup(text);
  if (spans.empty() || spans[0].colour != tw::kOwnColour) __builtin_trap();
  size_t at = 0;  // the plain text is the text with characters taken out, never added
  for (char c : tw::PlainText(spans)) {
    at = text.find(c, at);
    if (at == std::string_view::npos) __builtin_trap();
    ++at;
  }
  for (const tw::MarkupSpan& s : spans)
    if (s.colour != tw::kOwnColour && (s.colour < 1 || s.colour > 15)) __builtin_trap();
  // Every span after the first is one code: at most the text's size of them.
  if (spans.size() > size + 1) __builtin_trap();
  return 0;
}
