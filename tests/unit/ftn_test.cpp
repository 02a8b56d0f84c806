// The FTN conventions: addresses, MSGIDs and their serials, origin and tear
// lines, kludges.
#include "door/jam/ftn.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::ftn {
namespace {

TEST(FtnAddress, ParsedAndWrittenBack) {
  const struct {
    const char* text;
    uint16_t zone, net, node, point;
    const char* domain;
    const char* written;  // with its domain
  } cases[] = {
      {"21:1/100", 21, 1, 100, 0, "", "21:1/100"},
      {"21:1/100.0", 21, 1, 100, 0, "", "21:1/100"},
      {"21:1/100.5", 21, 1, 100, 5, "", "21:1/100.5"},
      {"1:0/0@fidonet", 1, 0, 0, 0, "fidonet", "1:0/0@fidonet"},
      {"2:250/1.2@Fido-Net_2", 2, 250, 1, 2, "Fido-Net_2", "2:250/1.2@Fido-Net_2"},
      {"65535:65535/65535.65535", 65535, 65535, 65535, 65535, "", "65535:65535/65535.65535"},
      {"021:001/0100", 21, 1, 100, 0, "", "21:1/100"},
  };
  for (const auto& c : cases) {
    auto a = ParseAddress(c.text);
    ASSERT_TRUE(a) << c.text;
    EXPECT_EQ(a->zone, c.zone) << c.text;
    EXPECT_EQ(a->net, c.net) << c.text;
    EXPECT_EQ(a->node, c.node) << c.text;
    EXPECT_EQ(a->point, c.point) << c.text;
    EXPECT_EQ(a->domain, c.domain) << c.text;
    EXPECT_EQ(FormatAddress(*a, true), c.written) << c.text;
  }
  for (const char* bad : {"0:1/100", "65536:1/1", "21:1", "21/1:100", "21:1/100.", "21:1/100 ", " 21:1/100",
                          "21:1/100@", "21:1/x", "21:-1/100", "21:1/100@a b", "", "21:1/100.5.6"})
    EXPECT_FALSE(ParseAddress(bad)) << bad;
  EXPECT_TRUE(ParseAddress("21:1/100@" + std::string(20, 'a')));
  EXPECT_FALSE(ParseAddress("21:1/100@" + std::string(21, 'a')));
  EXPECT_EQ(FormatAddress(*ParseAddress("21:1/100.3@fsxnet"), false), "21:1/100.3");
  EXPECT_TRUE(SameSystem(*ParseAddress("21:1/100@fsxnet"), *ParseAddress("21:1/100.0")));
  EXPECT_FALSE(SameSystem(*ParseAddress("21:1/100"), *ParseAddress("21:1/100.1")));
  EXPECT_FALSE(SameSystem(*ParseAddress("21:1/100"), *ParseAddress("21:2/100")));
}

TEST(FtnMsgId, ParsedKeyedAndWritten) {
  const struct {
    const char* text;
    const char* key;
  } cases[] = {
      {"21:1/100 1a2b3c4d", "21:1/100 1a2b3c4d"},
      {"  21:1/100.0@fsxnet 1A2B3C4D  ", "21:1/100 1a2b3c4d"},
      {"21:1/100 1", "21:1/100 00000001"},
      {"21:1/100.7 ffffffff", "21:1/100.7 ffffffff"},
  };
  for (const auto& c : cases) {
    auto id = ParseMsgId(c.text);
    ASSERT_TRUE(id) << c.text;
    EXPECT_EQ(id->Key(), c.key) << c.text;
  }
  for (const char* bad : {"21:1/100 123456789", "21:1/100 12g4", "21:1/100", "21:1/100  1a2b", "<a@b.c> 1a2b3c4d",
                          "21:1/100 1a2b 3c", ""})
    EXPECT_FALSE(ParseMsgId(bad)) << bad;
  EXPECT_EQ(FormatMsgId({*ParseAddress("21:1/100@fsxnet"), 0xAB}), "21:1/100@fsxnet 000000ab");
}

TEST(FtnMsgId, SerialsNeverRepeat) {
  EXPECT_EQ(NextSerial(0, 5000), 5000u);
  EXPECT_EQ(NextSerial(4999, 5000), 5000u);
  EXPECT_EQ(NextSerial(5000, 5000), 5001u);  // a second save in the same second
  EXPECT_EQ(NextSerial(9000, 5000), 9001u);  // the clock went back
  uint32_t last = 0;
  for (int i = 0; i < 3; ++i) {
    uint32_t s = NextSerial(last, 100);
    EXPECT_GT(s, last);
    last = s;
  }
}

TEST(FtnOrigin, WrittenWithinSeventyNineAndReadBack) {
  const Address a = *ParseAddress("21:1/100");
  EXPECT_EQ(OriginLine("The Tack Room", a), " * Origin: The Tack Room (21:1/100)");
  const std::string longest = OriginLine(std::string(100, 'x'), *ParseAddress("21:1/100.5@fsxnet"));
  EXPECT_EQ(longest.size(), kOriginLineMax);
  EXPECT_EQ(longest, " * Origin: " + std::string(79 - 11 - 20, 'x') + " (21:1/100.5@fsxnet)");
  EXPECT_EQ(OriginLine("Name" + std::string(60, ' ') + "x", a), " * Origin: Name (21:1/100)");  // no blank before "("

  const struct {
    const char* line;
    const char* text;
    const char* address;
  } cases[] = {
      {" * Origin: Bob's BBS (21:1/101.0)", "Bob's BBS", "21:1/101"},
      {" * Origin: (a) weird (name) (21:1/101)  ", "(a) weird (name)", "21:1/101"},
      {"* Origin: No lead blank (2:3/4)", "No lead blank", "2:3/4"},
      {" * Origin: x (21:1/101@fsxnet)", "x", "21:1/101@fsxnet"},
      {" * Origin:  (21:1/101)", "", "21:1/101"},
  };
  for (const auto& c : cases) {
    auto o = ParseOriginLine(c.line);
    ASSERT_TRUE(o) << c.line;
    EXPECT_EQ(o->text, c.text) << c.line;
    EXPECT_EQ(FormatAddress(o->address, true), c.address) << c.line;
  }
  for (const char* bad : {" * Origin: no address", " * Origin: bad (21:1)", " * Origin: trailing (21:1/101) x",
                          " * origin: lower (21:1/101)", "Origin: (21:1/101)"})
    EXPECT_FALSE(ParseOriginLine(bad)) << bad;
}

TEST(FtnLines, TearLinesAndKludges) {
  EXPECT_EQ(TearLine("Tackwall 2.2"), "--- Tackwall 2.2");
  for (const char* yes : {"---", "--- ", "--- GoldED"}) EXPECT_TRUE(IsTearLine(yes)) << yes;
  for (const char* no : {"--", "----", "---x", " ---", ""}) EXPECT_FALSE(IsTearLine(no)) << no;

  auto k = ParseKludge("\x01MSGID: 21:1/100 1a2b3c4d");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->keyword, "MSGID");
  EXPECT_EQ(k->value, "21:1/100 1a2b3c4d");
  k = ParseKludge("TACKWALL:ERASE 1:2/3 4 ");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->keyword, "TACKWALL");
  EXPECT_EQ(k->value, "ERASE 1:2/3 4");
  EXPECT_FALSE(ParseKludge("no colon"));
  EXPECT_FALSE(ParseKludge("\x01: value"));
}

}  // namespace
}  // namespace tw::ftn
