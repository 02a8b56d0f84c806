// The wall tools on the network's boards: net list, show, hide, block and
// status byte for byte, the exports with the network's boards after the
// wall's own, check reading TACKNET.CFG, and every refusal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "board/net_cache.h"
#include "board/net_message.h"
#include "door/jam/base_disk.h"
#include "door/text.h"
#include "platform/machine/fake_clock.h"
#include "support/tempdir.h"
#include "wall/wall.h"

namespace tw {
namespace {

struct Result {
  int status;
  std::string out, err;
};

// The area must be the one Toss composes for, and the base name echo leads to data/echo, where
// Toss appends. The order of the lines matters to the tests that expect a fault at a given line
// number.
constexpr char kConfig[] = "address 21:1/100\nbbs The Tack Room\narea TACKWALL\nbase echo\n";

class WallNet : public ::testing::Test {
 protected:
  // Gives every test one board of the wall's own and three from the network. The order of the Toss
  // calls is the order in the base and so the board numbers: Bob has 1 and 3, Carl has 2.
  WallNet() {
    dir_.Write("SETUP.DAT", "data\\\r\nline 2\r\nline 3\r\nY\r\n");
    // The record has fixed widths and no line end: 3 for the number, 30 for the owner and 350 for
    // the text, which is seven rows of 50, or 383 bytes in all.
    dir_.Write("data/TACKWALL.DAT", PadRight("1", 3) + PadRight("Jane Doe", 30) + PadRight("Hello, wall!", 350));
    dir_.Write("data/TACKNET.CFG", kConfig);
    Toss("21:1/101", "Bob's BBS", "Bob Caller", 0x101, "from Bob");
    Toss("21:1/102", "Carl's Place", "Carl", 0x201, "Carl was here");
    Toss("21:1/101", "Bob's BBS", "Bob Caller", 0x102, "Bob again");
  }
  // Puts a board into the echo's base as if it had come from another BBS. The serial shows up in
  // the output as eight hex digits, so 0x201 is printed as 00000201. The address must parse,
  // because the result is used without a check.
  void Toss(const char* address, const char* bbs, const char* owner, uint32_t serial, const char* first) {
    NetConfig c;
    c.address = *ftn::ParseAddress(address);
    c.bbs = bbs;
    c.area = "TACKWALL";
    OutgoingMessage m =
        ComposeBoardMessage(c, {owner, {first, "", "", "", "", "", "-- bye"}, {3, 6, 2026}, {9, 0, 0}, serial});
    // ASSERT needs a function that returns void, so it can stand here but not in the constructor
    // that calls Toss. On failure it leaves Toss alone and the test goes on.
    ASSERT_TRUE(jam::AppendToBase(dir_.path() + "/data/echo", m.header, m.text, 0x6B000000, clock_, 0));
  }
  // Runs one command in this process, with the words that would follow the program's name. The
  // streams are new for each call, so what carries over from one Run to the next is in the files.
  Result Run(const std::vector<std::string>& words) {
    std::ostringstream out, err;
    WallIo io{out, err, false, clock_};
    const int status = RunWall(words, io);
    return {status, out.str(), err.str()};
  }

  // The framework builds a new fixture for each test, so a board hidden or blocked in one test is
  // still there in the next. Both members exist before the constructor's body runs, which its Toss
  // calls rely on.
  test::TempDir dir_;
  pf::FakeClock clock_{{3, 7, 2026}, {14, 5, 9}};
};

// Each column is as wide as its longest entry plus two spaces: "Carl's Place" has 12 characters,
// so "Bob's BBS" with 9 is followed by five spaces. The widths change when boards go, so this text
// fits just these three.
const std::string kList =
    "1  21:1/101  Bob Caller  Bob's BBS     from Bob\n"
    "2  21:1/102  Carl        Carl's Place  Carl was here\n"
    "3  21:1/101  Bob Caller  Bob's BBS     Bob again\n";

TEST_F(WallNet, ListShowAndStatus) {
  Result list = Run({"net", "list"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, kList);
  EXPECT_EQ(list.err, "");

  Result show = Run({"net", "show", "2"});
  EXPECT_EQ(show.status, 0) << show.err;
  const std::string blank = "[ " + std::string(50, ' ') + " ]\n";
  // Seven rows of 50 are expected: the first line, five blanks and the "-- bye" that Toss puts
  // last.
  EXPECT_EQ(show.out, "Network board 2 of 3\n[ " + PadRight("Carl was here", 50) + " ]\n" + blank + blank + blank +
                          blank + blank + "[ " + PadRight("-- bye", 50) +
                          " ]\nOwner: Carl of Carl's Place (21:1/102)\nMSGID: 21:1/102 00000201\n");

  Result status = Run({"net", "status"});
  EXPECT_EQ(status.status, 0) << status.err;
  // The configuration has no keep line, so 999 is the value used when none is given. The base is
  // shown twice, as the path opened and as the name with a backslash.
  EXPECT_EQ(status.out,
            "Network: 21:1/100 (The Tack Room), echo TACKWALL\n"
            "Base: " +
                dir_.path() +
                "/data/echo (data\\echo)\n"
                "Boards from the network: 3 (keep 999)\n"
                "Hidden here: 0\n"
                "Blocked origins: 0\n"
                "Read up to message 3 of the base\n"
                "Posted from here: 0, not yet scanned by the tosser: 0\n"
                "Waiting to be posted (the base was locked): 0\n");
}

TEST_F(WallNet, HideAndBlockTakeBoardsOffThisWallOnly) {
  const std::string echo = dir_.Read("data/echo.jhr");
  // Both numbers are those of the list before the command. Taking board 1 off first and then
  // counting again would leave no board 3, so the numbers must be resolved before anything is
  // removed. The output comes in rising order, not in the order typed.
  Result hide = Run({"net", "hide", "3", "1"});
  EXPECT_EQ(hide.status, 0) << hide.err;
  EXPECT_EQ(hide.out,
            "Hid network board 1 (21:1/101 00000101, Bob Caller of Bob's BBS) on this BBS.\n"
            "Hid network board 3 (21:1/101 00000102, Bob Caller of Bob's BBS) on this BBS.\n");
  EXPECT_EQ(Run({"net", "list"}).out, "1  21:1/102  Carl  Carl's Place  Carl was here\n");
  Result block = Run({"net", "block", "21:1/102"});
  EXPECT_EQ(block.out, "Blocked 21:1/102: 1 board from it taken off this wall; no more will come.\n");
  // The domain after the @ doesn't make another origin: the address counts as blocked already.
  EXPECT_EQ(Run({"net", "block", "21:1/102@fsxnet"}).out, "21:1/102 is blocked already.\n");
  // One message from the blocked origin and one from a new origin behind it: the first must stay
  // out without keeping the second from being read.
  Toss("21:1/102", "Carl's Place", "Carl", 0x202, "Carl once more");
  Toss("21:1/103", "Dee's", "Dee", 0x301, "Dee says hi");
  EXPECT_EQ(Run({"net", "list"}).out, "1  21:1/103  Dee  Dee's  Dee says hi\n");
  Result status = Run({"net", "status"});
  // The hidden count is 2, for the boards hidden by number. Carl's board taken off by the block,
  // and his later one, are not added to it.
  EXPECT_NE(status.out.find("\nHidden here: 2\nBlocked origins: 1: 21:1/102\n"), std::string::npos) << status.out;
  // The echo's base is the network's: nothing of it changed.
  EXPECT_EQ(dir_.Read("data/echo.jhr").substr(0, echo.size()).substr(1024), echo.substr(1024));
}

TEST_F(WallNet, RefusalsSayWhyAndChangeNothing) {
  // Listing first takes the three boards into TACKNET.DAT, so the copy below has something in it
  // to compare against.
  Run({"net", "list"});
  const std::string cache = dir_.Read("data/TACKNET.DAT");
  struct Case {
    std::vector<std::string> words;
    std::string err;
  };
  const Case kCases[] = {
      {{"net"}, "tackwall: net needs list, show, hide, block or status\n"},
      {{"net", "erase"}, "tackwall: unknown net command 'erase' (list, show, hide, block or status)\n"},
      {{"net", "show"}, "tackwall: net show and net hide need board numbers\n"},
      {{"net", "list", "2"}, "tackwall: unexpected word '2'\n"},
      {{"net", "block"}, "tackwall: net block needs an FTN address (e.g. 21:1/102)\n"},
      {{"net", "show", "9"}, "tackwall: no board 9 from the network (this wall has 3 boards from it)\n"},
      {{"net", "hide", "4", "2"}, "tackwall: no board 4 from the network (this wall has 3 boards from it)\n"},
      {{"net", "block", "21:1"}, "tackwall: '21:1' is not an FTN address (zone:net/node, e.g. 21:1/102)\n"},
      {{"net", "block", "21:1/100"}, "tackwall: 21:1/100 is this BBS's own address\n"},
  };
  // The case with boards 4 and 2 mixes a bad number with a good one, and the cache must still be
  // unchanged: a command is refused as a whole.
  for (const Case& c : kCases) {
    Result r = Run(c.words);
    EXPECT_EQ(r.status, 2) << c.words.size();
    // Compares the beginning, so more text may follow the message, while the empty output below is
    // exact.
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir_.Read("data/TACKNET.DAT"), cache);
  }
  dir_.Write("data/TACKNET.CFG", "address 21:1/100\nbbs\n");
  Result bad = Run({"net", "list"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("TACKNET.CFG) line 2: 'bbs' without a value\n"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("the network is off until TACKNET.CFG is mended\n"), std::string::npos) << bad.err;
  Result check = Run({"check"});
  // The same fault ends a net command with status 2 and a message on the error stream, but check
  // reports it as a finding, on its normal output with status 1.
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("TACKNET.CFG) line 2: 'bbs' without a value (the network is off until it is mended)\n"),
            std::string::npos)
      << check.out;
  std::remove((dir_.path() + "/data/TACKNET.CFG").c_str());
  Result off = Run({"net", "status"});
  EXPECT_EQ(off.status, 2);
  EXPECT_EQ(off.err, "tackwall: no TACKNET.CFG in the data directory: this wall has no network\n");
}

TEST_F(WallNet, TheSysopsEraseOfABoardThatWentOutErasesItOnTheNetwork) {
  const std::string record = dir_.Read("data/TACKWALL.DAT");
  char hash[24];
  // Sixteen hex digits and the closing NUL take 17 of the 24 bytes. The leading zeros keep the
  // width fixed, and the cast matches the type that %llx reads.
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(NetBoardHash(record)));
  // Stands for an earlier posting: it ties the hash of the board's record to the address and
  // serial it went out under. The erase has to find that line to know which network board to name.
  dir_.Write("data/TACKNET.STA", "serial 6b000001\nposted " + std::string(hash) + " 21:1/100 6b000001\n");
  Result erased = Run({"erase", "1"});
  EXPECT_EQ(erased.status, 0) << erased.err;
  EXPECT_EQ(erased.err, "");
  // The fixture put three messages into the base, so reading after number 3 yields just what the
  // erase added.
  auto base = jam::ReadBaseAfter(dir_.path() + "/data/echo", 3, {}, clock_, 0);
  ASSERT_TRUE(base);
  ASSERT_EQ(base->entries.size(), 1u);
  NetMessage m = ParseNetMessage(*base->entries[0].message);
  // This has to be an ASSERT, since std::get below throws when the message is of another kind.
  ASSERT_TRUE(std::holds_alternative<NetErase>(m));
  EXPECT_EQ(std::get<NetErase>(m).board.Key(), "21:1/100 6b000001");
  EXPECT_EQ(*base->entries[0].message->header.Find(jam::field::kSenderName), "Jane Doe");
  // Without TACKNET.CFG an erase posts nothing.
  std::remove((dir_.path() + "/data/TACKNET.CFG").c_str());
  // The first erase took the board away, so the record and its posted line are written again. The
  // missing configuration is then the one difference from the first run.
  dir_.Write("data/TACKWALL.DAT", record);
  dir_.Write("data/TACKNET.STA", "serial 6b000001\nposted " + std::string(hash) + " 21:1/100 6b000001\n");
  EXPECT_EQ(Run({"erase", "1"}).status, 0);
  // The base now holds the three tossed messages and the first erase, so anything after number 4
  // would have come from the second.
  EXPECT_EQ(jam::ReadBaseAfter(dir_.path() + "/data/echo", 4, {}, clock_, 0)->entries.size(), 0u);
}

// tackwall --nodes: the network of a running door, from its directory.
TEST_F(WallNet, ANodesNetworkInOneLine) {
  const long me = static_cast<long>(::getpid());  // in the node directory, as a door is
  // The base already holds three messages, yet the line says 0 boards: it tells what the wall has
  // taken in so far and doesn't read the base itself. After net list the same call says 3.
  EXPECT_EQ(NodeNetworkLine(me), "network: 21:1/100 TACKWALL, 0 boards, 0 posts waiting");
  Run({"net", "list"});
  dir_.Write("data/TACKNET.STA", "outbox 00 00\n");  // not a message: read as none
  EXPECT_EQ(NodeNetworkLine(me), "network: 21:1/100 TACKWALL, 3 boards, 0 posts waiting");
  dir_.Write("data/TACKNET.CFG", "address 21:1/100\nbbs x\narea TACKWALL\nbase echo\nkeep 0\nexpire x\n");
  EXPECT_EQ(NodeNetworkLine(me), "network: off, " + dir_.path() + "/data/TACKNET.CFG (" + dir_.path() +
                                     "/data\\TACKNET.CFG) line 5: keep '0' is not a number from 1 "
                                     "to 999 (and 1 more fault)");
  std::remove((dir_.path() + "/data/TACKNET.CFG").c_str());
  EXPECT_EQ(NodeNetworkLine(me), "");
  EXPECT_EQ(NodeNetworkLine(0), "");  // no such process
  std::remove((dir_.path() + "/SETUP.DAT").c_str());
  EXPECT_EQ(NodeNetworkLine(me), "");  // no wall of its own to tell of
}

TEST_F(WallNet, TheExportsListTheNetworksBoardsAfterTheWallsOwn) {
  Result json = Run({"export", "--format", "json"});
  EXPECT_EQ(json.status, 0) << json.err;
  // The end that the three network boards share: five empty lines, the "-- bye" and the closing
  // brackets. With the first line written out for each board that makes seven.
  const std::string lines = "\"\", \"\", \"\", \"\", \"\", \"-- bye\"]}";
  // The numbers run on from the wall's own board, so the network's boards are 2 to 4 here,
  // although net list calls them 1 to 3. They also carry a bbs and an address, which the wall's
  // own board lacks.
  EXPECT_EQ(json.out,
            "{\"boards\": [\n"
            "  {\"number\": 1, \"owner\": \"Jane Doe\", \"lines\": [\"Hello, wall!\", \"\", \"\", \"\", \"\", \"\", "
            "\"\"]}\n"
            "], \"network\": [\n"
            "  {\"number\": 2, \"owner\": \"Bob Caller\", \"bbs\": \"Bob's BBS\", \"address\": \"21:1/101\", "
            "\"lines\": [\"from Bob\", " +
                lines +
                ",\n"
                "  {\"number\": 3, \"owner\": \"Carl\", \"bbs\": \"Carl's Place\", \"address\": \"21:1/102\", "
                "\"lines\": [\"Carl was here\", " +
                lines +
                ",\n"
                "  {\"number\": 4, \"owner\": \"Bob Caller\", \"bbs\": \"Bob's BBS\", \"address\": \"21:1/101\", "
                "\"lines\": [\"Bob again\", " +
                lines + "\n]}\n");
  Result html = Run({"export", "--format", "html"});
  EXPECT_NE(html.out.find("<title>Tackwall: 4 boards</title>"), std::string::npos);
  EXPECT_NE(html.out.find("id=\"board-4\""), std::string::npos);
  // The owner row of a network board in the picture, as the viewer shows it.
  EXPECT_NE(html.out.find("Carl of Carl's Place"), std::string::npos);
}

}  // namespace
}  // namespace tw
