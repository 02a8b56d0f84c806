// TACKNET.CFG: a good file with its comments, the defaults, and every line
// that cannot be used named by file and line.
#include "board/net_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tempdir.h"

namespace tw {
namespace {

const std::vector<std::string> kGood = {
    "# The wall shared over the echo",
    "address 21:1/100@fsxnet",
    "  bbs\tThe Tack Room  ",
    "",
    "; the tosser's area",
    "AREA    TACKWALL",
    "base    /var/spool/ftn/msg/tackwall",
};

TEST(NetConfig, AGoodFileWithDefaults) {
  NetConfigResult r = ParseNetConfig("/bbs/TACKNET.CFG", kGood, "/bbs/");
  ASSERT_TRUE(r.config) << (r.failures.empty() ? "" : r.failures[0]);
  EXPECT_TRUE(r.failures.empty());
  const NetConfig& c = *r.config;
  EXPECT_EQ(ftn::FormatAddress(c.address, true), "21:1/100@fsxnet");
  // The value runs from the first non-blank after the key to the last one on the line: the tab and
  // the outer blanks go, the blanks inside the name stay.
  EXPECT_EQ(c.bbs, "The Tack Room");
  EXPECT_EQ(c.area, "TACKWALL");
  EXPECT_EQ(c.base, "/var/spool/ftn/msg/tackwall");
  // None of the next three keys is in kGood, so these are the defaults. The default for keep is
  // also the largest value the parser accepts.
  EXPECT_EQ(c.keep, 999);
  EXPECT_EQ(c.expire_days, 0);
  EXPECT_EQ(c.echomail, "");

  std::vector<std::string> more = kGood;
  more[6] = "base msg/tackwall";  // from the data directory
  more.insert(more.end(), {"keep 50", "expire 30", "echomail ../ftn/echomail.jam"});
  // The directory has no trailing slash here, unlike the call above, and the joined paths must
  // still get exactly one.
  r = ParseNetConfig("TACKNET.CFG", more, "/bbs/data");
  ASSERT_TRUE(r.config);
  EXPECT_EQ(r.config->base, "/bbs/data/msg/tackwall");
  EXPECT_EQ(r.config->keep, 50);
  EXPECT_EQ(r.config->expire_days, 30);
  // A relative path is joined as text, and its ".." is not resolved.
  EXPECT_EQ(r.config->echomail, "/bbs/data/../ftn/echomail.jam");
}

// Each case adds one bad line to a file that is otherwise complete, so no missing-key failure can
// mix with the one under test. The numeric cases sit just outside their ranges: 0 and 1000 for
// keep, -1 and 36501 for expire. The line with control characters is reported without quoting it.
TEST(NetConfig, EveryBadLineIsNamed) {
  const struct {
    std::string line;
    std::string failure;
  } cases[] = {
      {"adress 21:1/100",
       "F line 8: unknown key 'adress' (the keys are address, bbs, area, base, keep, expire and echomail)"},
      {"address 21:1/100", "F line 8: 'address' again (it was given on line 2)"},
      {"keep", "F line 8: 'keep' without a value"},
      {"keep 0", "F line 8: keep '0' is not a number from 1 to 999"},
      {"keep 1000", "F line 8: keep '1000' is not a number from 1 to 999"},
      {"keep 12x", "F line 8: keep '12x' is not a number from 1 to 999"},
      {"expire -1", "F line 8: expire '-1' is not a number of days from 0 to 36500"},
      {"expire 36501", "F line 8: expire '36501' is not a number of days from 0 to 36500"},
      {"echomail /a b/echomail.jam",
       "F line 8: the path '/a b/echomail.jam' has a blank in it, which the tosser's lists cannot carry"},
      {"keep \x1b[2J", "F line 8: control characters in the line"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = kGood;
    lines.push_back(c.line);
    NetConfigResult r = ParseNetConfig("F", lines, "/bbs/");
    // A single bad line withholds the whole config, even though every required key was read
    // correctly.
    EXPECT_FALSE(r.config) << c.line;
    EXPECT_EQ(r.failures, std::vector<std::string>{c.failure}) << c.line;
  }
}

// These cases replace a line instead of appending one, because a second address or area would be
// reported as given again before its value mattered. Comparing the whole list also shows that a
// required key with a bad value is not reported as missing too.
TEST(NetConfig, EveryBadValueOfARequiredKeyIsNamed) {
  const struct {
    size_t line;  // of kGood, replaced
    std::string text;
    std::string failure;
  } cases[] = {
      {1, "address 21:1", "F line 2: '21:1' is not an FTN address (zone:net/node, e.g. 21:1/100)"},
      {1, "address 21:1/100 extra", "F line 2: '21:1/100 extra' is not an FTN address (zone:net/node, e.g. 21:1/100)"},
      {2, "bbs " + std::string(41, 'x'), "F line 3: the BBS name is longer than 40 characters"},
      {5, "area TACK WALL", "F line 6: the echo tag 'TACK WALL' is not one word of ASCII"},
      {5, "area TACK\xC4", "F line 6: the echo tag 'TACK\xC4' is not one word of ASCII"},
      {5, "area " + std::string(61, 'A'), "F line 6: the echo tag is longer than 60"},
      {6, "base /spool/tackwall.JHR", "F line 7: the base is named without its extension ('/spool/tackwall')"},
      {6, "base /spool/tack wall",
       "F line 7: the path '/spool/tack wall' has a blank in it, which the tosser's lists cannot carry"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = kGood;
    lines[c.line] = c.text;
    NetConfigResult r = ParseNetConfig("F", lines, "/bbs/");
    EXPECT_FALSE(r.config) << c.text;
    EXPECT_EQ(r.failures, std::vector<std::string>{c.failure}) << c.text;
  }
}

TEST(NetConfig, MissingKeysAndManyFailuresAtOnce) {
  NetConfigResult r = ParseNetConfig("F", {"# nothing but a comment", "keep 5000", "bbs"}, "/bbs/");
  EXPECT_FALSE(r.config);
  EXPECT_EQ(r.failures, (std::vector<std::string>{
                            "F line 2: keep '5000' is not a number from 1 to 999",
                            "F line 3: 'bbs' without a value",
                            "F: no 'address' line (this BBS's FTN address, e.g. 21:1/100)",
                            "F: no 'area' line (the echo's tag, e.g. TACKWALL)",
                            "F: no 'base' line (the echo's JAM base, its path without an extension)",
                        }));
  r = ParseNetConfig("F", {}, "/bbs/");
  // An empty file lacks all four required keys: address, bbs, area and base.
  EXPECT_EQ(r.failures.size(), 4u);
}

// The outer result tells whether there is a file at all, and the inner config whether it could be
// used. A caller has to test both.
TEST(NetConfig, LoadedFromTheDataDirectoryOnlyWhenThere) {
  test::TempDir dir;
  EXPECT_FALSE(LoadNetConfig(dir.path() + "/"));  // no file: the network is off, and nothing is wrong
  std::string file;
  for (const std::string& l : kGood) file += l + "\n";  // LF line ends, as Linux editors write
  // The name on disk is lower case while the loader asks for upper case, so this also covers
  // finding the file whatever its case. The last line ends in CR LF, and its CR must not reach the
  // value 'x' in the failure.
  dir.Write("tacknet.cfg", file + "keep x\r\n");
  auto r = LoadNetConfig(dir.path() + "/");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->config);
  EXPECT_EQ(r->failures, std::vector<std::string>{dir.path() + "/tacknet.cfg (" + dir.path() +
                                                  "/TACKNET.CFG) line 8: keep 'x' is "
                                                  "not a number from 1 to 999"});
}

}  // namespace
}  // namespace tw
