// The colour-code tokenizer as a table: marked-up text in, spans out, and the
// plain text the spans leave; then DoorDisplay's two renderings of one text.
#include "door/markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door.h"
#include "support/harness.h"

namespace tw {
namespace {

using Spans = std::vector<MarkupSpan>;
constexpr int kOwn = kOwnColour;

struct Row {
  const char* markup;
  Spans spans;
  const char* plain;
};

TEST(Markup, TokenizeTable) {
  const Row rows[] = {
      {"", {{"", kOwn, false}}, ""},
      {"plain text", {{"plain text", kOwn, false}}, "plain text"},
      {"x^hi^y", {{"x", kOwn, false}, {"hi", 12, false}, {"y", kOwn, false}}, "xhiy"},
      // Each code has its colour.
      {"@a@^b^|c|{d{}e}~f~`g`",
       {{"", kOwn, false},
        {"a", 11, false},
        {"", kOwn, false},
        {"b", 12, false},
        {"", kOwn, false},
        {"c", 13, false},
        {"", kOwn, false},
        {"d", 14, false},
        {"", kOwn, false},
        {"e", 15, false},
        {"", kOwn, false},
        {"f", 9, false},
        {"", kOwn, false},
        {"g", 10, false},
        {"", kOwn, false}},
       "abcdefg"},
      // The prefixes: dark, blinking, both in either order.
      {"*^no^", {{"", kOwn, false}, {"no", 4, false}, {"", kOwn, false}}, "no"},
      {"%}ENTER}", {{"", kOwn, false}, {"ENTER", 15, true}, {"", kOwn, false}}, "ENTER"},
      {"%*~z~", {{"", kOwn, false}, {"z", 1, true}, {"", kOwn, false}}, "z"},
      {"*%~z~", {{"", kOwn, false}, {"z", 1, true}, {"", kOwn, false}}, "z"},
      {"**^a^", {{"*", kOwn, false}, {"a", 4, false}, {"", kOwn, false}}, "*a"},
      // A code no second one follows is text, with whatever stands before it.
      {"a^b", {{"a^b", kOwn, false}}, "a^b"},
      {"x*^y", {{"x*^y", kOwn, false}}, "x*^y"},
      {"^a^b^", {{"", kOwn, false}, {"a", 12, false}, {"b^", kOwn, false}}, "ab^"},
      {"*^a^b^", {{"", kOwn, false}, {"a", 4, false}, {"b^", kOwn, false}}, "ab^"},
      // A prefix before the second code of a pair is text.
      {"^a*^", {{"", kOwn, false}, {"a*", 12, false}, {"", kOwn, false}}, "a*"},
      // A pair inside another: the inner second code goes back to the text's
      // own colour, and the outer pair ends where its second code stands.
      {"|The @Home@ BBS|",
       {{"", kOwn, false}, {"The ", 13, false}, {"Home", 11, false}, {" BBS", kOwn, false}, {"", kOwn, false}},
       "The Home BBS"},
      {"@a|b@c|",
       {{"", kOwn, false}, {"a", 11, false}, {"b", 13, false}, {"c", kOwn, false}, {"", kOwn, false}},
       "abc"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.markup);
    const Spans got = TokenizeMarkup(r.markup);
    EXPECT_EQ(got, r.spans);
    EXPECT_EQ(PlainText(got), r.plain);
  }
}

// Long runs of codes cost a pass over the text, not one per code.
TEST(Markup, ManyCodesInOnePass) {
  std::string markup;
  for (int i = 0; i < 20000; ++i) markup += "^x^";
  const Spans spans = TokenizeMarkup(markup);
  EXPECT_EQ(spans.size(), 40001u);
  EXPECT_EQ(PlainText(spans), std::string(20000, 'x'));
}

// A caller without colour sees the characters a colour terminal shows, and
// the cursor moves by as many: a "*" before a code that closes nothing is
// text in both.
TEST(Markup, PlainAndColouredShowTheSameCharacters) {
  for (const char* markup : {"x*^y", "^a^b*^", "*^a^b^", "%|ab}}~`b~", "Joe's *@ BBS"}) {
    SCOPED_TRACE(markup);
    int col[2] = {0, 0};
    std::string shown[2];
    for (int graphics : {0, -1}) {
      test::Harness h;
      DoorSession& s = h.Remote();
      s.term.Graphics = static_cast<int16_t>(graphics);
      DoorDisplay(s, markup, {.fg = 7, .row = 1, .col = 1, .codes = 1});
      col[graphics + 1] = s.term.CursorCol;
      shown[graphics + 1] = h.Row(1);
    }
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_EQ(col[0], col[1]);
    EXPECT_EQ(shown[1].substr(static_cast<size_t>(col[1] - 1)), std::string(81 - col[1], ' '));
  }
}

}  // namespace
}  // namespace tw
