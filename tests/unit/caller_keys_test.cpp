// The caller's key decoder: bytes in, keys out, whatever reads the bytes
// came in.
#include "door/caller_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using namespace caller_key;

std::vector<std::string> Names(const std::vector<int>& keys) {
  std::vector<std::string> names;
  for (int k : keys) names.push_back(CallerKeyName(k));
  return names;
}

std::vector<int> Drain(CallerKeyDecoder& d) {
  std::vector<int> keys;
  while (d.Ready()) keys.push_back(d.Take());
  return keys;
}

void PushAll(CallerKeyDecoder& d, std::string_view bytes) {
  for (char c : bytes) d.Push(static_cast<uint8_t>(c));
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> keys;  // once the wait after the last byte is over
};

const std::string kEscB = "\x1b";

const Case kCases[] = {
    {"printable ASCII", "aZ7 ~", {'a', 'Z', '7', ' ', '~'}},
    {"a star is a key", "*", {'*'}},
    {"Enter, and the line feed after it", "\r\n", {kEnter, kIgnored}},
    {"BS and DEL are both Backspace", "\b\x7f", {kBackspace, kBackspace}},
    {"the Backspace a Linux client sends into a board",
     "star*socket\x7fZ",
     {'s', 't', 'a', 'r', '*', 's', 'o', 'c', 'k', 'e', 't', kBackspace, 'Z'}},
    {"other control characters",
     std::string("\x01\t\0\x03\x1a", 5),
     {kIgnored, kIgnored, kIgnored, kIgnored, kIgnored}},
    {"stray and invalid bytes above 127",
     "\x80\xbf\xc0\xc1\xf5\xff",
     {kIgnored, kIgnored, kIgnored, kIgnored, kIgnored, kIgnored}},
    {"UTF-8, two bytes", "\xc3\xa9", {kIgnored}},
    {"UTF-8, three bytes", "\xe2\x95\x94", {kIgnored}},
    {"UTF-8, four bytes", "\xf0\x9f\x98\x80", {kIgnored}},
    {"UTF-8 between letters",
     "a\xc3\xa9"
     "b\xe2\x82\xac"
     "c",
     {'a', kIgnored, 'b', kIgnored, 'c'}},
    {"UTF-8 cut short by a letter",
     "\xe2\x82"
     "a",
     {kIgnored, 'a'}},
    {"UTF-8 cut short by Enter", "\xc3\r", {kIgnored, kEnter}},
    {"UTF-8 cut short at the end", "\xf0\x9f\x98", {kIgnored}},
    {"the arrows", kEscB + "[A" + kEscB + "[B" + kEscB + "[C" + kEscB + "[D", {kIgnored, kIgnored, kIgnored, kIgnored}},
    {"Up and Left between letters", "a" + kEscB + "[A" + kEscB + "[Db", {'a', kIgnored, kIgnored, 'b'}},
    {"SS3 arrows and F1-F4", kEscB + "OA" + kEscB + "OP" + kEscB + "OS", {kIgnored, kIgnored, kIgnored}},
    {"SS3 with a modifier", kEscB + "O2P", {kIgnored}},
    {"function keys and Home",
     kEscB + "[15~" + kEscB + "[21~" + kEscB + "[H" + kEscB + "[1~",
     {kIgnored, kIgnored, kIgnored, kIgnored}},
    {"Ctrl-Up", kEscB + "[1;5A", {kIgnored}},
    {"the Linux console's F1", kEscB + "[[A", {kIgnored}},
    {"a late cursor report", kEscB + "[24;80R", {kIgnored}},
    {"a private sequence", kEscB + "[?1;2c", {kIgnored}},
    {"a lone Esc", kEscB, {kEsc}},
    {"Esc Esc", kEscB + kEscB, {kEsc, kEsc}},
    {"an Alt key is Esc and its letter", kEscB + "x", {kEsc, 'x'}},
    {"Esc and a blank", kEscB + " ", {kEsc, ' '}},
    {"Esc then Enter", kEscB + "\r", {kEsc, kEnter}},
    {"Esc then DEL", kEscB + "\x7f", {kEsc, kBackspace}},
    {"Esc then a UTF-8 character", kEscB + "\xc3\xa9", {kEsc, kIgnored}},
    {"Alt-Up", kEscB + kEscB + "[A", {kEsc, kIgnored}},
    {"a sequence broken by Enter", kEscB + "[1\r", {kIgnored, kEnter}},
    {"a sequence broken by DEL", kEscB + "[\x7f", {kIgnored, kBackspace}},
    {"a sequence broken by Esc", kEscB + "[2" + kEscB + "[B", {kIgnored, kIgnored}},
    {"a sequence broken by UTF-8", kEscB + "[\xc3\xa9", {kIgnored, kIgnored}},
    {"a sequence cut short at the end", kEscB + "[12;4", {kIgnored}},
    {"SS3 cut short at the end", kEscB + "O", {kIgnored}},
};

// Every case read whole and read in two at every byte boundary gives the
// same keys; while part of a key is held, nothing of it has come out.
TEST(CallerKeys, TableSplitAtEveryByte) {
  for (const Case& c : kCases) {
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", cut after byte " + std::to_string(cut));
      CallerKeyDecoder d;
      PushAll(d, std::string_view(c.bytes).substr(0, cut));
      std::vector<int> got = Drain(d);
      ASSERT_LE(got.size(), c.keys.size());
      EXPECT_EQ(Names(got), Names(std::vector<int>(c.keys.begin(), c.keys.begin() + got.size())));
      PushAll(d, std::string_view(c.bytes).substr(cut));
      for (int k : Drain(d)) got.push_back(k);
      d.Flush();
      for (int k : Drain(d)) got.push_back(k);
      EXPECT_EQ(Names(got), Names(c.keys));
      EXPECT_FALSE(d.Holding());
    }
  }
}

// A UTF-8 character whose rest comes after the wait is still never typed:
// every part of it is an ignored key.
TEST(CallerKeys, Utf8CutByTheWaitIsNeverTyped) {
  for (std::string_view ch : {"\xc3\xa9", "\xe2\x95\x94", "\xf0\x9f\x98\x80"}) {
    for (size_t cut = 1; cut < ch.size(); ++cut) {
      CallerKeyDecoder d;
      PushAll(d, ch.substr(0, cut));
      EXPECT_TRUE(d.Holding());
      EXPECT_FALSE(d.Ready());
      d.Flush();
      PushAll(d, ch.substr(cut));
      d.Flush();
      const std::vector<int> got = Drain(d);
      EXPECT_EQ(got.size(), 1 + (ch.size() - cut)) << cut;
      for (int k : got) EXPECT_EQ(k, kIgnored);
    }
  }
}

TEST(CallerKeys, HeldUntilTheNextByteOrTheWait) {
  CallerKeyDecoder d;
  d.Push('a');
  d.Push(0x1b);
  EXPECT_TRUE(d.Holding());
  EXPECT_EQ(d.Take(), 'a');
  EXPECT_EQ(d.Take(), kNone);  // a sequence may still follow the Esc
  d.Push('[');
  d.Push('1');
  EXPECT_TRUE(d.Holding());
  EXPECT_FALSE(d.Ready());
  d.Push('~');
  EXPECT_FALSE(d.Holding());
  EXPECT_EQ(d.Take(), kIgnored);
  d.Flush();  // nothing held: no key
  EXPECT_FALSE(d.Ready());
}

TEST(CallerKeys, ClearDropsKeysAndWhatIsHeld) {
  CallerKeyDecoder d;
  PushAll(d, "ab\x1b[");
  d.Clear();
  EXPECT_FALSE(d.Ready());
  EXPECT_FALSE(d.Holding());
  d.Push('A');  // no longer the end of a sequence
  EXPECT_EQ(d.Take(), 'A');
}

// Whatever two bytes the caller sends, with or without the wait between and
// after them, the keys are only ever the few the input takes.
TEST(CallerKeys, EveryByteAndPairGivesOnlyInputKeys) {
  auto valid = [](int k) {
    return k == kIgnored || k == kBackspace || k == kEnter || k == kEsc || (k >= 32 && k <= 126);
  };
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (bool wait_between : {false, true}) {
        CallerKeyDecoder d;
        d.Push(static_cast<uint8_t>(a));
        if (wait_between) d.Flush();
        d.Push(static_cast<uint8_t>(b));
        d.Flush();
        ASSERT_FALSE(d.Holding());
        for (int k : Drain(d)) ASSERT_TRUE(valid(k)) << a << " " << b << " gave " << k;
      }
    }
  }
}

TEST(CallerKeys, Names) {
  EXPECT_EQ(CallerKeyName(kNone), "none");
  EXPECT_EQ(CallerKeyName(kIgnored), "ignored");
  EXPECT_EQ(CallerKeyName(kBackspace), "Backspace");
  EXPECT_EQ(CallerKeyName(kEnter), "Enter");
  EXPECT_EQ(CallerKeyName(kEsc), "Esc");
  EXPECT_EQ(CallerKeyName('*'), "'*'");
}

}  // namespace
}  // namespace tw
