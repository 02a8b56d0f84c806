// The network wall on disk: a save and an erase posted into the echo's
// base as the tosser scans it, the outbox that waits while the base is
// locked and goes out at the next save or view, the cache brought up to
// date within its bound, and nothing at all without TACKNET.CFG.
#include "board/net_wall.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

#include "board/store.h"
#include "door/jam/base_disk.h"
#include "door/text.h"
#include "platform/machine/fake_clock.h"
#include "support/tempdir.h"

namespace tw {
namespace {

using jam::Part;

class NetWall : public ::testing::Test {
 protected:
  NetWall() : clock_({12, 26, 2026}, {5, 13, 0}) {
    a.DataPath = dir_.path() + "/";
    a.BoardFilePath = a.DataPath + "TACKWALL.DAT";
    a.CallerFilePath = a.DataPath + "PLAYERS.DAT";
    a.ReorgFilePath = a.DataPath + "REORG.DBF";
  }
  void TurnOn() {
    dir_.Write("TACKNET.CFG", "address 21:1/100\nbbs The Tack Room\narea TACKWALL\nbase echo\nechomail echomail.jam\n");
    ASSERT_TRUE(LoadNet(a).empty());
    ASSERT_TRUE(a.Net);
  }
  // The working board, as the writer leaves it before the post.
  void Working(std::string owner, std::string first) {
    a.CallerBoardName = PadRight(owner, kNameWidth);
    a.BoardLines = {first, "", "", "", "", "", "-- " + owner};
  }
  std::vector<jam::Entry> Base() {
    auto b = jam::ReadBaseAfter(a.Net->base, 0, {}, clock_, 0);
    EXPECT_TRUE(b);
    return b ? b->entries : std::vector<jam::Entry>{};
  }
  // A board from 21:1/101 tossed into the base.
  void Toss(uint32_t serial, std::string first, uint32_t created = 0x6B000000) {
    NetConfig bob = *a.Net;
    bob.address = *ftn::ParseAddress("21:1/101");
    bob.bbs = "Bob's BBS";
    NetPost p{"Bob Caller", {first, "", "", "", "", "", ""}, {12, 25, 2026}, {1, 0, 0}, serial};
    OutgoingMessage m = ComposeBoardMessage(bob, p);
    ASSERT_TRUE(jam::AppendToBase(a.Net->base, m.header, m.text, created, clock_, 0));
  }

  test::TempDir dir_;
  pf::FakeClock clock_;
  BoardAppState a;
  NetNotes notes;
};

TEST_F(NetWall, AMissingOrBadConfigTurnsNothingOn) {
  dir_.Write("TACKNET.CFG", "address 21:1/100\nbbs The Tack Room\narea TACKWALL\nbase echo\necholist x\n");
  std::vector<std::string> failures = LoadNet(a);
  EXPECT_FALSE(a.Net);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], pf::FileSubject(a.DataPath + "TACKNET.CFG") +
                             " line 5: unknown key 'echolist' (the keys are address, bbs, area, base, keep, expire "
                             "and echomail)");
  Working("Jane Caller", "hello");
  NetPostBoard(a, clock_, notes);
  NetRefresh(a, clock_, notes);
  EXPECT_EQ(a.NetCount, 0);
  EXPECT_FALSE(LoadNetBoard(a, 1));
  EXPECT_TRUE(notes.empty());
  for (const char* name : {"echo.jhr", "TACKNET.DAT", "TACKNET.STA", "echomail.jam"}) EXPECT_FALSE(dir_.Exists(name));
}

TEST_F(NetWall, ASaveGoesIntoTheBaseAsTheTosserScansItAndItsEraseFollows) {
  TurnOn();
  Working("Jane Caller", "hello from the Tack Room");
  NetPostBoard(a, clock_, notes);
  EXPECT_TRUE(notes.empty()) << notes[0];
  EXPECT_EQ(clock_.BlockedMs(), 0);
  std::vector<jam::Entry> base = Base();
  ASSERT_EQ(base.size(), 1u);
  ASSERT_TRUE(base[0].message);
  const jam::MessageHeader& h = base[0].message->header;
  EXPECT_EQ(h.attribute, jam::attr::kLocal | jam::attr::kTypeEcho);  // not yet sent
  const uint32_t serial = jam::JamDate({12, 26, 2026}, {5, 13, 0});
  EXPECT_EQ(*h.Find(jam::field::kMsgId), ftn::FormatMsgId({a.Net->address, serial}));
  EXPECT_EQ(*h.Find(jam::field::kSenderName), "Jane Caller");
  // Every number's bytes below 0x80, for the tosser that reads them signed.
  EXPECT_TRUE(jam::SevenBit(h.text_offset) && jam::SevenBit(h.text_length));
  EXPECT_EQ(dir_.Read("echomail.jam"), a.Net->base + " TACKWALL\r\n");
  NetState state = ReadNetFiles(a).state;
  EXPECT_EQ(state.serial, serial);
  const std::string record = EncodeBoardRecord(BoardRecord{"4", a.CallerBoardName, a.BoardLines});
  ASSERT_EQ(state.posted.size(), 1u);
  EXPECT_EQ(state.posted[0], (NetPosted{NetBoardHash(record), ftn::FormatMsgId({a.Net->address, serial})}));

  // Two saves in one second get two serials.
  Working("Jane Caller", "a second board");
  NetPostBoard(a, clock_, notes);
  EXPECT_EQ(ReadNetFiles(a).state.serial, serial + 1);
  EXPECT_EQ(dir_.Read("echomail.jam"), a.Net->base + " TACKWALL\r\n");  // named once until the scan takes it

  // Erased (renumbered since: the number is no part of it), the first goes
  // with an erase naming its MSGID; a board that never went out sends none.
  NetPostErase(a, "1  " + record.substr(3), clock_, notes);
  NetPostErase(a, EncodeBoardRecord(BoardRecord{"2", "Old Caller", {"from before the network"}}), clock_, notes);
  base = Base();
  ASSERT_EQ(base.size(), 3u);
  NetMessage erase = ParseNetMessage(*base[2].message);
  ASSERT_TRUE(std::holds_alternative<NetErase>(erase));
  EXPECT_EQ(std::get<NetErase>(erase).board.Key(), (ftn::MsgId{a.Net->address, serial}.Key()));
  EXPECT_EQ(*base[2].message->header.Find(jam::field::kSubject), "Erased: hello from the Tack Room");
  EXPECT_EQ(*base[2].message->header.Find(jam::field::kSenderName), "Jane Caller");
  EXPECT_EQ(ReadNetFiles(a).state.posted.size(), 1u);  // the erased board's MSGID is forgotten
  EXPECT_TRUE(notes.empty());
}

TEST_F(NetWall, ALockedBaseKeepsThePostInTheOutboxForTheNextSaveOrView) {
  TurnOn();
  Toss(0x101, "from Bob");
  jam::DiskBase tosser(a.Net->base, pf::SpanFile::Mode::kExisting);
  ASSERT_TRUE(tosser.Lock(clock_, 0));
  const std::string jhr = dir_.Read("echo.jhr");
  const int64_t start = clock_.MonotonicMs();
  Working("Jane Caller", "first");
  NetPostBoard(a, clock_, notes);
  EXPECT_EQ(clock_.MonotonicMs() - start, kNetPostBoundMs);  // the caller waits no longer
  Working("Jane Caller", "second");
  NetPostBoard(a, clock_, notes);
  EXPECT_EQ(dir_.Read("echo.jhr"), jhr);
  EXPECT_FALSE(dir_.Exists("echomail.jam"));
  NetFiles files = ReadNetFiles(a);
  EXPECT_EQ(files.state.outbox.size(), 2u);
  EXPECT_EQ(files.cache.mark.pending, 2u);

  // A view while the tosser still holds it: the cache as it is, within the
  // viewer's bound.
  const int64_t view = clock_.MonotonicMs();
  NetRefresh(a, clock_, notes);
  EXPECT_EQ(clock_.MonotonicMs() - view, kNetReadBoundMs);  // one wait, for the outbox and the read alike
  EXPECT_EQ(a.NetCount, 0);
  EXPECT_TRUE(notes.empty());

  // Once it is free, the next view posts both, in order, and reads Bob's.
  tosser.Unlock();
  NetRefresh(a, clock_, notes);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(a.NetCount, 1);
  std::vector<jam::Entry> base = Base();
  ASSERT_EQ(base.size(), 3u);
  EXPECT_EQ(std::get<NetBoard>(ParseNetMessage(*base[1].message)).lines[0], "first");
  EXPECT_EQ(std::get<NetBoard>(ParseNetMessage(*base[2].message)).lines[0], "second");
  EXPECT_EQ(dir_.Read("echomail.jam"), a.Net->base + " TACKWALL\r\n");
  files = ReadNetFiles(a);
  EXPECT_TRUE(files.state.outbox.empty());
  EXPECT_EQ(files.cache.mark.pending, 0u);
  ASSERT_TRUE(LoadNetBoard(a, 1));
  EXPECT_EQ(a.BoardLines[0], PadRight("from Bob", 50));
  EXPECT_EQ(a.BoardOwner, PadRight("Bob Caller", 30));
  EXPECT_EQ(a.BoardOrigin, "Bob's BBS");
  EXPECT_FALSE(LoadNetBoard(a, 2));
}

// Eight nodes of one data directory saving while the tosser holds the base,
// then while it lets go: every board goes into the base once, under a MSGID
// of its own, each node's in the order it saved them.
TEST_F(NetWall, EightNodesSavingBehindTheTosserLoseNothing) {
  TurnOn();
  Toss(0x101, "the base exists");
  jam::DiskBase tosser(a.Net->base, pf::SpanFile::Mode::kExisting);
  ASSERT_TRUE(tosser.Lock(clock_, 0));
  constexpr int kNodes = 8, kEach = 3;
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> nodes;
  for (int n = 0; n < kNodes; ++n) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int code = 1;
      try {
        pf::FakeClock clock({12, 26, 2026}, {5, 13, 0});
        BoardAppState b = a;
        NetNotes none;
        auto save = [&](int k) {
          b.CallerBoardName = PadRight("Node " + Num(n), kNameWidth);
          b.BoardLines = {"node " + Num(n) + " board " + Num(k), "", "", "", "", "", ""};
          NetPostBoard(b, clock, none);
        };
        for (int k = 0; k < kEach; ++k) save(k);
        char c = 'r';
        if (::write(ready[1], &c, 1) == 1 && ::read(go[0], &c, 1) == 1) {
          for (int k = kEach; k < 2 * kEach; ++k) save(k);
          code = none.empty() ? 0 : 2;
        }
      } catch (...) {
      }
      ::_exit(code);
    }
    nodes.push_back(pid);
  }
  char c;
  for (int n = 0; n < kNodes; ++n) ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(dir_.Read("echo.jdx").size(), jam::kIndexRecordSize);  // all of them wait in the outbox
  EXPECT_EQ(ReadNetFiles(a).state.outbox.size(), static_cast<size_t>(kNodes * kEach));
  tosser.Unlock();
  for (int n = 0; n < kNodes; ++n) ASSERT_EQ(::write(go[1], "g", 1), 1);
  for (pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  std::vector<jam::Entry> base = Base();
  ASSERT_EQ(base.size(), 1u + kNodes * 2 * kEach);
  std::set<std::string> ids;
  std::map<std::string, int> next;  // node -> the board it saved next
  for (size_t i = 1; i < base.size(); ++i) {
    ids.insert(*base[i].message->header.Find(jam::field::kMsgId));
    const NetBoard b = std::get<NetBoard>(ParseNetMessage(*base[i].message));
    EXPECT_EQ(b.lines[0], b.owner.substr(0, 4) == "Node" ? Lower(b.owner) + " board " + Num(next[b.owner]++) : "") << i;
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kNodes * 2 * kEach));
  NetFiles files = ReadNetFiles(a);
  EXPECT_TRUE(files.state.outbox.empty());
  EXPECT_EQ(files.state.posted.size(), static_cast<size_t>(kNodes * 2 * kEach));
  EXPECT_EQ(files.cache.mark.pending, 0u);
}

TEST_F(NetWall, AViewReadsTheBaseOnlyWhenItsFixedHeaderSaysSomethingIsNew) {
  TurnOn();
  Toss(0x101, "one");
  NetRefresh(a, clock_, notes);
  EXPECT_EQ(a.NetCount, 1);
  const std::string cache = dir_.Read("TACKNET.DAT");
  // The cache's boards changed by hand: with nothing new in the base, a
  // view does not read it again, so they stay as they are.
  std::string edited = cache;
  edited.replace(kNetRecordLength + kNetKeyWidth, 3, "BOB");
  dir_.Write("TACKNET.DAT", edited);
  NetRefresh(a, clock_, notes);
  EXPECT_EQ(dir_.Read("TACKNET.DAT"), edited);
  Toss(0x102, "two");
  NetRefresh(a, clock_, notes);
  EXPECT_EQ(a.NetCount, 2);
  ASSERT_TRUE(LoadNetBoard(a, 2));
  EXPECT_EQ(Trim(a.BoardLines[0]), "two");
  // A base made anew is read from its start; what is here already stays once.
  for (const char* ext : {"echo.jhr", "echo.jdt", "echo.jdx"}) dir_.Write(ext, "");
  Toss(0x103, "three", 0x6C000000);
  Toss(0x101, "one", 0x6C000000);
  NetRefresh(a, clock_, notes);
  EXPECT_EQ(a.NetCount, 3);
  EXPECT_TRUE(notes.empty());
}

TEST_F(NetWall, ABaseThatIsNotJamIsANoteAndTheWallWorksOn) {
  TurnOn();
  dir_.Write("echo.jhr", "this is no message base");
  dir_.Write("echo.jdt", "");
  dir_.Write("echo.jdx", "");
  NetRefresh(a, clock_, notes);
  EXPECT_EQ(a.NetCount, 0);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], pf::FileSubject(a.Net->base + ".jhr") + " is not a JAM message base");
  notes.clear();
  Working("Jane Caller", "hello");
  NetPostBoard(a, clock_, notes);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].starts_with("cannot post to " + pf::FileSubject(a.Net->base) + ": ")) << notes[0];
  EXPECT_TRUE(notes[0].ends_with("; 1 waiting")) << notes[0];
  EXPECT_EQ(ReadNetFiles(a).state.outbox.size(), 1u);
}

}  // namespace
}  // namespace tw
