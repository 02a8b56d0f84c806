/*
 * Checks the conversion between numeric key codes and the byte strings the program reads as keys,
 * and the decoder that produces those strings from terminal input. Characters and curses keys are
 * pushed into a KeyDecoder, which queues finished keys and holds back an Esc until the next event
 * or the end of a wait settles its meaning. Finished keys are then taken out one by one as
 * strings. The decoder table builds its expectations with KeyString, so it relies on the
 * conversions tested first.
 */
#include "platform/console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pf {
namespace {

TEST(KeysTest, KeyStringsAndCodes) {
  struct Case {
    int code;
    // A code below 256 is one byte; an extended key is a zero byte followed by code / 256, so 72 *
    // 256 becomes zero and H. Those strings need an explicit length, since the leading zero would
    // otherwise end them. The literal for Alt-N is split because \0 directly followed by 1 would
    // be read as a single octal escape.
    std::string bytes;
  } const cases[] = {
      {'A', "A"},
      {key::kEnter, "\r"},
      {key::kEsc, "\x1b"},
      {255, "\xff"},
      {key::kUp, std::string("\0H", 2)},
      {key::kF1, std::string("\0;", 2)},
      {key::kF10, std::string("\0D", 2)},
      {key::kAltX, std::string("\0-", 2)},
      {key::kAltN, std::string("\0"
                               "1",
                               2)},
      {key::kDel, std::string("\0S", 2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyString(c.code), c.bytes) << c.code;
    EXPECT_EQ(KeyCode(c.bytes), c.code) << c.code;
  }
  EXPECT_EQ(KeyCode(""), 0);
  EXPECT_EQ(KeyCode(std::string("\0", 1)), 0);        // a zero byte and nothing else
  // Sign extension of either char would give a negative or wrong code; the right result is 233 +
  // 32768 = 33001.
  EXPECT_EQ(KeyCode("\xe9\x80"), 0xE9 + 256 * 0x80);  // both bytes unsigned
}

// One input event as wget_wch reports it, or the end of the Esc wait.
struct Event {
  enum Kind { kChar, kKey, kFlush } kind;
  // Unused for kFlush, which carries no character or key.
  int value = 0;
};
Event C(char32_t ch) { return {Event::kChar, static_cast<int>(ch)}; }
Event K(int curses_key) { return {Event::kKey, curses_key}; }
const Event kWait{Event::kFlush};

// Output is taken only after the last event, so the order of the decoder's queue is tested too.
// The decoder comes from the caller, who can still ask afterwards whether an Esc is held. Ready
// must guard the loop, because Take on an empty queue returns an empty string instead of failing.
std::vector<std::string> Decode(const std::vector<Event>& events, KeyDecoder& d) {
  for (const Event& e : events) {
    if (e.kind == Event::kChar) d.PushChar(static_cast<char32_t>(e.value));
    if (e.kind == Event::kKey) d.PushKey(e.value);
    if (e.kind == Event::kFlush) d.Flush();
  }
  std::vector<std::string> out;
  while (d.Ready()) out.push_back(d.Take());
  return out;
}

struct DecodeCase {
  const char* name;
  std::vector<Event> events;
  std::vector<int> codes;
};

TEST(KeysTest, DecoderTable) {
  using namespace curses_key;
  // Unqualified names such as kUp are curses codes going in, while key::kUp is the code coming
  // out. After an Esc, a letter of either case makes one Alt key; anything else lets the Esc out
  // first and is then decoded as usual. A second Esc is therefore held in its turn, and that row
  // needs a kWait to release it.
  const DecodeCase cases[] = {
      {"letters and digits", {C('a'), C('Z'), C('7')}, {'a', 'Z', '7'}},
      {"blank and tilde", {C(' '), C('~')}, {' ', '~'}},
      {"Enter as CR, LF and the keypad key", {C('\r'), C('\n'), K(kEnter)}, {13, 13, 13}},
      {"Backspace as the key, DEL and BS", {K(kBackspace), C(127), C(8)}, {8, 8, 8}},
      {"Tab and Ctrl-A stay control characters", {C('\t'), C(1)}, {9, 1}},
      {"Ctrl-C and Ctrl-@ are no keys", {C(3), C(0), C('x')}, {'x'}},
      {"accented letters become their PC bytes", {C(U'\u00E9'), C(U'\u00C7'), C(U'\u00FF')}, {0x82, 0x80, 0x98}},
      {"line drawing typed", {C(U'\u2500'), C(U'\u2588')}, {0xC4, 0xDB}},
      {"unmappable and control-range glyphs dropped", {C(U'\u20AC'), C(U'\u263A'), C(U'\u2302'), C('b')}, {'b'}},
      {"arrows", {K(kUp), K(kDown), K(kLeft), K(kRight)}, {key::kUp, key::kDown, key::kLeft, key::kRight}},
      {"Home End PgUp PgDn Ins Del",
       {K(kHome), K(kEnd), K(kPgUp), K(kPgDn), K(kInsert), K(kDelete)},
       {key::kHome, key::kEnd, key::kPgUp, key::kPgDn, key::kIns, key::kDel}},
      {"keypad corners",
       {K(kA1), K(kA3), K(kC1), K(kC3), K(kB2)},
       {key::kHome, key::kPgUp, key::kEnd, key::kPgDn, 76 * 256}},
      {"F1 to F10",
       {K(kF0 + 1), K(kF0 + 2), K(kF0 + 3), K(kF0 + 4), K(kF0 + 5), K(kF0 + 6), K(kF0 + 7), K(kF0 + 8), K(kF0 + 9),
        K(kF0 + 10)},
       {key::kF1, key::kF2, key::kF3, key::kF4, key::kF5, key::kF6, key::kF7, key::kF8, key::kF9, key::kF10}},
      {"F11, F12 and Shift-Tab", {K(kF0 + 11), K(kF0 + 12), K(kBackTab)}, {133 * 256, 134 * 256, 15 * 256}},
      {"keys without a PC key dropped", {K(kResize), K(kF0 + 13), K(0777), C('q')}, {'q'}},
      {"a lone Esc once the wait is over", {C(27), kWait}, {key::kEsc}},
      {"Alt-X and Alt-N, either case",
       {C(27), C('x'), C(27), C('X'), C(27), C('n'), C(27), C('N')},
       {key::kAltX, key::kAltX, key::kAltN, key::kAltN}},
      {"other Alt letters", {C(27), C('a'), C(27), C('q'), C(27), C('m')}, {30 * 256, 16 * 256, 50 * 256}},
      {"Esc and a digit is Esc then the digit", {C(27), C('1')}, {key::kEsc, '1'}},
      {"Esc and a bracket sequence the library did not know", {C(27), C('['), C('A')}, {key::kEsc, '[', 'A'}},
      {"Esc Esc", {C(27), C(27), kWait}, {key::kEsc, key::kEsc}},
      {"Esc then a function key", {C(27), K(kUp)}, {key::kEsc, key::kUp}},
      {"Esc then Enter", {C(27), C('\r')}, {key::kEsc, key::kEnter}},
      {"Esc then Ctrl-C", {C(27), C(3), kWait}, {key::kEsc}},
      {"Esc then an accented letter", {C(27), C(U'\u00E9')}, {key::kEsc, 0x82}},
      {"a letter, then Alt of it", {C('x'), C(27), C('x')}, {'x', key::kAltX}},
      {"a wait with nothing held changes nothing", {kWait, C('a'), kWait}, {'a'}},
  };
  // A new decoder for each row keeps a held Esc from turning the next row's first letter into an
  // Alt key.
  for (const DecodeCase& c : cases) {
    KeyDecoder d;
    std::vector<std::string> want;
    for (int code : c.codes) want.push_back(KeyString(code));
    EXPECT_EQ(Decode(c.events, d), want) << c.name;
    // A row must not end with its Esc still undecided, even if the keys taken so far match.
    EXPECT_FALSE(d.Holding()) << c.name;
  }
}

// Ready and Holding are independent: the finished a can be taken while the Esc behind it still
// waits.
TEST(KeysTest, EscIsHeldUntilTheWaitEnds) {
  KeyDecoder d;
  d.PushChar('a');
  d.PushChar(27);
  EXPECT_TRUE(d.Holding());
  EXPECT_EQ(d.Take(), "a");
  EXPECT_FALSE(d.Ready());  // the Esc is not out yet: an x may still follow
  EXPECT_EQ(d.Take(), "");
  d.Flush();
  EXPECT_FALSE(d.Holding());
  EXPECT_EQ(d.Take(), "\x1b");
}

// Clear must empty both places a key can be, the queue of finished keys and the held Esc. Had the
// Esc survived, the x would come out as Alt-X, a zero byte and a hyphen.
TEST(KeysTest, ClearDropsDecodedAndHeldKeys) {
  KeyDecoder d;
  d.PushKey(curses_key::kUp);
  d.PushChar(27);
  d.Clear();
  EXPECT_FALSE(d.Ready());
  EXPECT_FALSE(d.Holding());
  d.PushChar('x');  // no Esc before it any more
  EXPECT_EQ(d.Take(), "x");
}

}  // namespace
}  // namespace pf
