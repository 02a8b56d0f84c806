#include "door/markup.h"

#include <array>

namespace tw {

namespace {

constexpr std::string_view kCodeChars = "@^|{}~`";
constexpr std::array<int, 7> kCodeColours = {11, 12, 13, 14, 15, 9, 10};

// The bright colour of a code character; 0 for any other character.
int CodeColour(char c) {
  const size_t at = kCodeChars.find(c);
  return at == std::string_view::npos ? 0 : kCodeColours[at];
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Takes a "*", "%", "%*" or "*%" off the end of the text before a code and
// says what it asked for.
void TakePrefix(std::string& text, bool& dark, bool& blink) {
  if (EndsWith(text, "%*") || EndsWith(text, "*%")) {
    dark = blink = true;
    text.resize(text.size() - 2);
  } else if (EndsWith(text, "*")) {
    dark = true;
    text.pop_back();
  } else if (EndsWith(text, "%")) {
    blink = true;
    text.pop_back();
  }
}

}  // namespace

std::vector<MarkupSpan> TokenizeMarkup(std::string_view markup) {
  // For each code character, where the next one of its kind stands.
  constexpr size_t kNone = std::string_view::npos;
  std::vector<size_t> next(markup.size(), kNone);
  std::array<size_t, 256> later;
  later.fill(kNone);
  for (size_t i = markup.size(); i-- > 0;) {
    if (CodeColour(markup[i]) == 0) continue;
    const auto c = static_cast<unsigned char>(markup[i]);
    next[i] = later[c];
    later[c] = i;
  }

  std::vector<bool> closes(markup.size(), false);
  std::vector<MarkupSpan> spans(1);
  for (size_t i = 0; i < markup.size(); ++i) {
    if (closes[i]) {
      spans.emplace_back();  // back to the own colour
      continue;
    }
    const int colour = CodeColour(markup[i]);
    if (colour == 0 || next[i] == kNone) {
      spans.back().text += markup[i];
      continue;
    }
    closes[next[i]] = true;
    bool dark = false, blink = false;
    TakePrefix(spans.back().text, dark, blink);
    spans.push_back({"", dark ? colour - 8 : colour, blink});
  }
  return spans;
}

std::string PlainText(const std::vector<MarkupSpan>& spans) {
  std::string plain;
  for (const MarkupSpan& span : spans) plain += span.text;
  return plain;
}

}  // namespace tw
