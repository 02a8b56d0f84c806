// The colour-code mark-up that DoorDisplay understands, as a pure tokenizer
// and two renderings of what it yields: the plain text here, the SGR
// sequences in display.cpp (where the session's terminal decides them).
//
// A pair of one code character shows the text between them in the code's
// colour and then returns to the text's own colour: @ bright cyan, ^ bright
// red, | bright magenta, { yellow, } bright white, ~ bright blue, ` bright
// green. A "*" just before the first of the pair takes the dark colour
// instead, a "%" makes it blink, "%*" or "*%" both. A code character that no
// second one follows is text, and so is a "*" or "%" before it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw {

// The colour of a span that is in the text's own colour and blink.
constexpr int kOwnColour = -1;

struct MarkupSpan {
  std::string text;
  int colour = kOwnColour;  // 0..15, or kOwnColour
  bool blink = false;       // a code colour's blink (kOwnColour: the text's own)
  bool operator==(const MarkupSpan&) const = default;
};

// The spans of a marked-up text. The first is in the own colour; every code,
// the first of a pair and the second, begins a new span, empty ones too,
// since each is a change of colour on the caller's terminal.
std::vector<MarkupSpan> TokenizeMarkup(std::string_view markup);

// The spans' text without any colour: what a caller without colour sees, and
// what the cursor advances by.
std::string PlainText(const std::vector<MarkupSpan>& spans);

}  // namespace tw
