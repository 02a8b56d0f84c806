// The network wall as a caller and the sysop meet it: the network's boards
// after the wall's own in the viewer, each naming its BBS on the owner row;
// a save and an erase posted to the echo as the caller sees nothing of it;
// and a TACKNET.CFG with a fault said in the log at every start while the
// wall works on.
#include "board/net_wall.h"
#include "board/screens.h"
#include "door/jam/base_disk.h"
#include "session/board_session.h"

namespace tw::test {
namespace {

constexpr char kConfig[] = "address 21:1/100\nbbs The Tack Room\narea TACKWALL\nbase echo\n";

class NetSession : public BoardSession {
 protected:
  void SetUp() override {
    BoardSession::SetUp();
    dir.Write("TACKNET.CFG", kConfig);
  }
  // A board from another BBS, tossed into the echo's base.
  void Toss(const char* address, const char* bbs, const char* owner, uint32_t serial,
            std::array<std::string, 7> lines) {
    NetConfig c;
    c.address = *ftn::ParseAddress(address);
    c.bbs = bbs;
    c.area = "TACKWALL";
    NetPost p{owner, lines, {12, 25, 2026}, {1, 0, 0}, serial};
    OutgoingMessage m = ComposeBoardMessage(c, p);
    ASSERT_TRUE(jam::AppendToBase("echo", m.header, m.text, 0x6B000000, h.clock, 0));
  }
  DoorSession& Caller() {
    DoorSession& s = Remote();
    EXPECT_TRUE(LoadNet(a).empty());
    return s;
  }
  std::vector<jam::Entry> Echo() {
    auto b = jam::ReadBaseAfter("echo", 0, {}, h.clock, 0);
    return b ? b->entries : std::vector<jam::Entry>{};
  }
  const std::string kWide = std::string(30, 'W');
  const std::string kLongBbs = "The Longest Named Board In Zone Twenty-1";
};

TEST_F(NetSession, TheNetworksBoardsFollowTheWallsOwnEachNamingItsBbs) {
  dir.Write("TACKWALL.DAT", Board(1, "Ann Other", {"local one"}) + Board(2, "Ann Other", {"local two"}));
  Toss("21:1/101", "Bob's BBS", "Bob Caller", 0x101, {"from Bob", "", "", "", "", "", "-- Bob"});
  Toss("21:1/102", kLongBbs.c_str(), kWide.c_str(), 0x201, {"from afar"});
  Keys("\r|vb");
  h.keys->Snap("one");
  Keys("n\rn\r");
  h.keys->Snap("bob");
  Keys("n\r");
  h.keys->Snap("far");
  Keys("n\rp\rp\rp\r");
  h.keys->Snap("back");
  Keys("q\rq\r");
  ASSERT_EQ(Run(), 0);

  // The wall's own first, counted with the network's.
  const pf::LocalScreen& one = Snap("one");
  EXPECT_EQ(Cells(one, 8, 16, 9), "local one");
  EXPECT_EQ(Cells(one, 16, 54, 8), "1 of 4  ");
  // The row is wiped across the frame's brown (columns 9-70), then the
  // owner centred as ever.
  EXPECT_EQ(Cells(one, 18, 9, 62), Spaces(26) + "Ann Other" + Spaces(27));
  for (int col = 9; col <= 70; ++col) EXPECT_EQ(one.At(18, col).attr, pf::PackAttribute(14, 6)) << col;
  EXPECT_EQ(Cells(one, 18, 8, 1), "\xc4");  // the frame's rule beside it stays
  EXPECT_EQ(Cells(one, 18, 71, 2), "\xdb\xdb");

  const pf::LocalScreen& bob = Snap("bob");
  EXPECT_EQ(Cells(bob, 8, 16, 50), PadRight("from Bob", 50));
  EXPECT_EQ(Cells(bob, 14, 16, 6), "-- Bob");
  EXPECT_EQ(Cells(bob, 16, 54, 8), "3 of 4  ");
  EXPECT_EQ(Cells(bob, 18, 9, 62), Spaces(19) + "Bob Caller of Bob's BBS" + Spaces(20));
  for (int col = 9; col <= 70; ++col) EXPECT_EQ(bob.At(18, col).attr, pf::PackAttribute(14, 6)) << col;
  // A row too long for the frame: the BBS name is cut to fit it.
  const pf::LocalScreen& far = Snap("far");
  EXPECT_EQ(Cells(far, 18, 9, 62), kWide + " of " + kLongBbs.substr(0, 28));
  EXPECT_EQ(Cells(far, 16, 54, 8), "4 of 4  ");
  // Back on a board of the wall's own, nothing of the longer row is left.
  EXPECT_EQ(Cells(Snap("back"), 18, 9, 62), Spaces(26) + "Ann Other" + Spaces(27));
  EXPECT_EQ(Cells(Snap("back"), 16, 54, 8), "1 of 4  ");
  EXPECT_TRUE(Held("End of Boards!", 21, 33, 2));
  // The mark counts the wall's own boards, as PLAYERS.DAT keeps it.
  EXPECT_EQ(Trim(dir.Read("PLAYERS.DAT").substr(30, 3)), "2");
}

// What the caller receives of a network board's owner row.
TEST_F(NetSession, TheCallerReceivesTheOwnerRowWithItsBbs) {
  dir.Write("TACKWALL.DAT", Board(1, "Ann Other", {"local one"}));
  Toss("21:1/101", "Bob's BBS", "Bob Caller", 0x101, {"from Bob"});
  DoorSession& s = Caller();
  h.line->Receive("bn\rn\rq\r");
  EXPECT_TRUE(ViewBoards(s, a));
  const std::string& sent = h.line->Sent();
  const std::string wipe = E("[18;9f") + E("[1;33;43m") + Spaces(62) + E("[0m") + "\r\n";
  EXPECT_NE(sent.find(wipe + E("[18;28f") + E("[1;33;43m") + "Bob Caller of Bob's BBS" + E("[0m") + "\r\n"),
            std::string::npos);
  EXPECT_NE(sent.find(wipe + E("[18;35f") + E("[1;33;43m") + "Ann Other" + E("[0m") + "\r\n"), std::string::npos);
  EXPECT_NE(sent.find(E("[16;54f") + E("[1;37;40m") + "2 of 2  " + E("[0m") + "\r\n"), std::string::npos);
  EXPECT_NE(sent.find(HeldBytes("End of Boards!", 21, 33, true)), std::string::npos);
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), tw::test::Caller("Jane Caller", "1", 0));
}

TEST_F(NetSession, SinceTheLastVisitGoesOnToTheNetworksBoards) {
  dir.Write("TACKWALL.DAT", Board(1, "Ann Other", {"local one"}));
  dir.Write("PLAYERS.DAT", tw::test::Caller("SysOp", "1", 0));
  Toss("21:1/101", "Bob's BBS", "Bob Caller", 0x101, {"from Bob"});
  Keys("\r|vs#q\rq\r");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Cells(Snap("first"), 8, 16, 8), "from Bob");
  EXPECT_EQ(Cells(Snap("first"), 16, 54, 8), "2 of 2  ");
  EXPECT_EQ(Trim(dir.Read("PLAYERS.DAT").substr(30, 3)), "1");
}

TEST_F(NetSession, OnlyTheNetworksBoardsAreStillAWallToRead) {
  Toss("21:1/101", "Bob's BBS", "Bob Caller", 0x101, {"from Bob"});
  Keys("\r|vb#q\rq\r");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Cells(Snap("first"), 16, 54, 8), "1 of 1  ");
  EXPECT_EQ(Cells(Snap("first"), 8, 16, 8), "from Bob");
}

TEST_F(NetSession, ASaveAndAnEraseGoToTheEchoAndTheCallerSeesTheSame) {
  // The same session with and without the network: the same bytes.
  auto write = [&](DoorSession& s) {
    h.line->Wait(1).Receive("hello network\r\r\r\r\r\r-- Jane\rs\r");
    WriteBoard(s, a);
    return h.line->Sent();
  };
  std::string without;
  {
    TempDir other;
    other.Write("SETUP.DAT", "\r\n\r\n\r\nY\r\n");
    Harness plain;
    DoorSession& s = plain.Remote();
    BoardAppState b;
    ReadSetup(b);
    FindCaller(b, s);
    plain.line->Wait(1).Receive("hello network\r\r\r\r\r\r-- Jane\rs\r");
    WriteBoard(s, b);
    without = plain.line->Sent();
  }
  DoorSession& s = Caller();
  EXPECT_EQ(write(s), without);
  std::vector<jam::Entry> echo = Echo();
  ASSERT_EQ(echo.size(), 1u);
  NetMessage posted = ParseNetMessage(*echo[0].message);
  ASSERT_TRUE(std::holds_alternative<NetBoard>(posted));
  EXPECT_EQ(std::get<NetBoard>(posted).owner, "Jane Caller");
  EXPECT_EQ(std::get<NetBoard>(posted).bbs, "The Tack Room");
  EXPECT_EQ(std::get<NetBoard>(posted).lines,
            (std::array<std::string, 7>{"hello network", "", "", "", "", "", "-- Jane"}));
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), Board(1, "Jane Caller", {"hello network", "", "", "", "", "", "-- Jane"}));

  h.line->Receive("1\r");
  EraseBoard(s, a);
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), "");
  echo = Echo();
  ASSERT_EQ(echo.size(), 2u);
  NetMessage erase = ParseNetMessage(*echo[1].message);
  ASSERT_TRUE(std::holds_alternative<NetErase>(erase));
  EXPECT_EQ(std::get<NetErase>(erase).board.Key(), std::get<NetBoard>(posted).id.Key());
  EXPECT_TRUE(h.log->Lines().empty());
}

TEST_F(NetSession, AFaultInTheConfigIsLoggedAtEveryStartAndTheWallWorksOn) {
  dir.Write("TACKNET.CFG", "address 21:1/100\nbbs The Tack Room\narea TACKWALL\nbase echo\nkeep lots\n");
  dir.Write("TACKWALL.DAT", Board(1, "Ann Other", {"local one"}));
  Keys("\r|vb#q\rq\r");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Cells(Snap("first"), 16, 54, 8), "1 of 1  ");
  std::vector<std::string> failures;
  for (const std::string& line : h.log->Lines())
    if (line.find("TACKNET.CFG") != std::string::npos) failures.push_back(line);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "node 1 failure: " + pf::FileSubject("TACKNET.CFG") +
                             " line 5: keep 'lots' is not a number from 1 to 999 (the wall works on without the "
                             "network)");
  EXPECT_FALSE(dir.Exists("TACKNET.DAT"));
  EXPECT_FALSE(dir.Exists("echo.jhr"));
}

}  // namespace
}  // namespace tw::test
