// The network wall's cache brought up to date from an echo's base held in
// memory: what each kind of message does to the boards shown, what stays
// out, keep and expire on the door's own clock, the hide and the block,
// and the two files' bytes.
#include "board/net_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/jam/base.h"

namespace tw {
namespace {

constexpr uint32_t kDay = 86400;
// A round value in hex, so it can be read back as the digits 6b2f4c00 in the record that
// TheFilesBytes checks. Every clock value in these tests is this one or a few days after it.
constexpr uint32_t kNow = 0x6B2F4C00;

// The parsed address is dereferenced unchecked, so it must be a valid one. keep and expire_days
// stay at NetConfig's defaults; the test that needs limits sets its own.
NetConfig Site(const char* address, const char* bbs) {
  NetConfig c;
  c.address = *ftn::ParseAddress(address);
  c.bbs = bbs;
  c.area = "TACKWALL";
  c.base = "/spool/tackwall";
  return c;
}
const NetConfig kHere = Site("21:1/100", "The Tack Room");
const NetConfig kBob = Site("21:1/101", "Bob's BBS");
const NetConfig kCarl = Site("21:1/102", "Carl's Place");

// The site's address and the serial make the message's id, while first changes only the text. Two
// calls with the same site and serial therefore give one id with two bodies, which the duplicate
// case relies on.
OutgoingMessage BoardFrom(const NetConfig& c, uint32_t serial, std::string first = "hello") {
  NetPost p;
  p.owner = "Some Caller";
  p.lines = {first, "", "", "", "", "", "-- bye"};
  p.date = {12, 26, 2026};
  p.time = {5, 13, 0};
  p.serial = serial;
  return ComposeBoardMessage(c, p);
}

// c is the BBS that sends the erase and board_site the one the board came from; passing two
// different sites makes the erase that must be refused. board is the serial of the board to take
// off, serial the erase's own.
OutgoingMessage EraseFrom(const NetConfig& c, const NetConfig& board_site, uint32_t board, uint32_t serial) {
  NetErasePost e;
  e.owner = "Some Caller";
  e.board = {board_site.address, board};
  e.board_subject = "hello";
  e.date = {12, 27, 2026};
  e.time = {8, 0, 0};
  e.serial = serial;
  return ComposeEraseMessage(c, e);
}

// A message that is no board of a wall: the echo's chatter.
OutgoingMessage Chatter() {
  // Only the text is replaced. The header is still that of a real board, so it is the body that
  // gets this message skipped.
  OutgoingMessage m = BoardFrom(kBob, 0x500);
  m.text = "Hi all, anyone on?\r--- editor\r * Origin: Bob's BBS (21:1/101)\r";
  return m;
}

OutgoingMessage Oversized() {
  OutgoingMessage m = BoardFrom(kBob, 0x501);
  // The long line goes in ahead of the board's first line. The text must contain "hello", since
  // insert throws when find returns npos.
  m.text.insert(m.text.find("hello"), std::string(5000, 'x') + "\r");
  return m;
}

// The address is part of the key, so two sites can use the same serial without clashing:
// HideAndBlock has serial 1 from both kBob and kCarl.
std::string Key(const NetConfig& c, uint32_t serial) { return ftn::MsgId{c.address, serial}.Key(); }

// Stands in for the echo and for the door's reading of it. The base lives here, while the cache
// and state belong to the test and carry over from one Update to the next, so a second call reads
// only what was tossed since the first.
class Echo {
 public:
  void Toss(const OutgoingMessage& m) { jam::Append(base, m.header, m.text, kNow); }
  // What the door reads of the base after the cache's mark.
  NetChange Update(NetCache& cache, NetState& state, const NetConfig& c = kHere, uint32_t now = kNow) {
    // The mark in the cache decides where reading starts, and the merge moves it on. The size of
    // the headers file is handed in because the mark records it along with the last message
    // number.
    return MergeBatch(cache, state, c, jam::ReadAfter(base, cache.mark.last, {}), now, base.Size(jam::Part::kHeaders));
  }
  jam::MemoryFiles base;
};

// The cache's order is kept, so comparing the result checks the order of the boards as well as
// which are there.
std::vector<std::string> Keys(const NetCache& c) {
  std::vector<std::string> out;
  for (const NetCacheBoard& b : c.boards) out.push_back(b.key);
  return out;
}

// The messages are held as functions and built when their row runs; a plain function such as
// Chatter fits beside the lambdas.
struct Case {
  const char* name;
  std::vector<std::function<OutgoingMessage()>> tossed;
  std::vector<std::string> shown;  // keys, in order
  size_t notes;
  std::vector<std::string> blocked, hidden;  // the sysop's, before the toss
};

TEST(NetCache, WhatEachMessageDoesToTheBoardsShown) {
  const std::string bob1 = Key(kBob, 0x101), bob2 = Key(kBob, 0x102), carl1 = Key(kCarl, 0x201);
  const Case kCases[] = {
      {"a board from another BBS", {[] { return BoardFrom(kBob, 0x101); }}, {bob1}, 0, {}, {}},
      {"boards in the order they came",
       {[] { return BoardFrom(kCarl, 0x201); }, [] { return BoardFrom(kBob, 0x101); }},
       {carl1, bob1},
       0,
       {},
       {}},
      {"the same MSGID on two paths shows once",
       {[] { return BoardFrom(kBob, 0x101); }, [] { return BoardFrom(kBob, 0x101, "other text"); }},
       {bob1},
       0,
       {},
       {}},
      {"an erase from the board's own BBS takes it off",
       {[] { return BoardFrom(kBob, 0x101); }, [] { return BoardFrom(kBob, 0x102); },
        [] { return EraseFrom(kBob, kBob, 0x101, 0x103); }},
       {bob2},
       0,
       {},
       {}},
      {"a board that comes after its erase stays out",
       {[] { return EraseFrom(kBob, kBob, 0x101, 0x103); }, [] { return BoardFrom(kBob, 0x101); }},
       {},
       0,
       {},
       {}},
      {"an erase from another BBS is refused and noted",
       {[] { return BoardFrom(kBob, 0x101); }, [] { return EraseFrom(kCarl, kBob, 0x101, 0x203); }},
       {bob1},
       1,
       {},
       {}},
      {"this BBS's own boards and erases are passed over",
       {[] { return BoardFrom(kHere, 0x301); }, [] { return EraseFrom(kHere, kHere, 0x301, 0x302); }},
       {},
       0,
       {},
       {}},
      {"chatter and an oversized message are skipped and noted",
       {Chatter, Oversized, [] { return BoardFrom(kBob, 0x101); }},
       {bob1},
       2,
       {},
       {}},
      {"a blocked origin",
       {[] { return BoardFrom(kBob, 0x101); }, [] { return BoardFrom(kCarl, 0x201); }},
       {carl1},
       0,
       {"21:1/101"},
       {}},
      {"a hidden board",
       {[] { return BoardFrom(kBob, 0x101); }, [] { return BoardFrom(kBob, 0x102); }},
       {bob2},
       0,
       {},
       {bob1}},
  };
  // Each row starts with an empty base, cache and state, so nothing learned in one row, such as an
  // erased key, reaches the next.
  for (const Case& c : kCases) {
    Echo echo;
    for (const auto& make : c.tossed) echo.Toss(make());
    NetCache cache;
    NetState state;
    state.blocked = c.blocked;
    state.hidden = c.hidden;
    NetChange change = echo.Update(cache, state);
    EXPECT_EQ(Keys(cache), c.shown) << c.name;
    EXPECT_EQ(change.notes.size(), c.notes) << c.name;
    // The cache began empty, so it counts as changed exactly when some board ends up shown. A
    // board kept out by an earlier erase leaves the flag false.
    EXPECT_EQ(change.boards, !c.shown.empty()) << c.name;
    // The mark passes every message, shown or not. In the chatter row three are tossed, one is
    // shown and the mark is 3; otherwise skipped messages would be read and noted again at each
    // update.
    EXPECT_EQ(cache.mark.last, c.tossed.size()) << c.name;
  }
}

TEST(NetCache, ANoteNamesTheMessageAndWhy) {
  Echo echo;
  echo.Toss(BoardFrom(kBob, 0x101));
  echo.Toss(EraseFrom(kCarl, kBob, 0x101, 0x203));
  // An index record is 8 bytes, so this empties message 1's and no other. The erase keeps its
  // number, and the note still says message 2.
  echo.base[jam::Part::kIndex].replace(0, 8, std::string(8, '\xff'));  // message 1's index record emptied
  NetCache cache;
  NetState state;
  NetChange change = echo.Update(cache, state);
  // The board never reached the cache, yet the erase is still refused: the two addresses settle
  // it, not whether the board is there.
  EXPECT_TRUE(cache.boards.empty());
  ASSERT_EQ(change.notes.size(), 1u);  // an empty index record is a message erased from the base: no note
  EXPECT_EQ(change.notes[0],
            "message 2 skipped: an erase from 21:1/102 of a board from 21:1/101 (only the board's own BBS erases it)");
}

TEST(NetCache, ReadingGoesOnFromTheMarkAndErasesComeAfterTheirBoards) {
  Echo echo;
  NetCache cache;
  NetState state;
  echo.Toss(BoardFrom(kBob, 0x101));
  echo.Update(cache, state);
  ASSERT_EQ(Keys(cache), std::vector<std::string>{Key(kBob, 0x101)});
  const NetCacheBoard first = cache.boards[0];
  // Read again from the mark: nothing new, nothing changed.
  NetChange again = echo.Update(cache, state);
  EXPECT_FALSE(again.boards);
  // Whole boards are compared, not just keys, so an update with nothing new must leave every field
  // as it was.
  EXPECT_EQ(cache.boards, std::vector<NetCacheBoard>{first});
  echo.Toss(EraseFrom(kBob, kBob, 0x101, 0x102));
  NetChange erased = echo.Update(cache, state);
  EXPECT_TRUE(erased.boards);
  EXPECT_EQ(erased.erased, 1);
  EXPECT_TRUE(cache.boards.empty());
  // The key outlasts its board, and that is what keeps a later copy out.
  EXPECT_EQ(state.gone, std::vector<std::string>{Key(kBob, 0x101)});
  // The board tossed once more (a late path): it stays out.
  echo.Toss(BoardFrom(kBob, 0x101));
  echo.Update(cache, state);
  EXPECT_TRUE(cache.boards.empty());
  EXPECT_EQ(cache.mark.last, 3u);
  // The mark must hold the base's own counter, creation date and size as they stand after the last
  // read.
  jam::FixedHeader fixed = *jam::DecodeFixedHeader(echo.base[jam::Part::kHeaders]);
  EXPECT_EQ(cache.mark.counter, fixed.mod_counter);
  EXPECT_EQ(cache.mark.created, fixed.date_created);
  EXPECT_EQ(cache.mark.size, echo.base.Size(jam::Part::kHeaders));
}

TEST(NetCache, KeepAndExpireGoByTheDoorsOwnClock) {
  NetConfig c = kHere;
  c.keep = 2;
  c.expire_days = 3;
  Echo echo;
  NetCache cache;
  NetState state;
  for (uint32_t s = 1; s <= 3; ++s) echo.Toss(BoardFrom(kBob, s));
  NetChange change = echo.Update(cache, state, c, kNow);
  // Three boards against a keep of 2: serial 1 came first, so it is the one dropped, and its key
  // goes to gone.
  EXPECT_EQ(Keys(cache), (std::vector<std::string>{Key(kBob, 2), Key(kBob, 3)}));  // the newest two
  EXPECT_EQ(change.dropped, 1);
  EXPECT_EQ(state.gone, std::vector<std::string>{Key(kBob, 1)});
  // A day later one more comes, dated far in the past by its tosser: its
  // date is no matter, the day it came here is.
  OutgoingMessage late = BoardFrom(kBob, 4);
  late.header.date_written = 1000;
  echo.Toss(late);
  // Board 4 makes three again, so keep pushes out board 2. Board 3 came at kNow and board 4 a day
  // later, which sets up the expiry below.
  echo.Update(cache, state, c, kNow + kDay);
  EXPECT_EQ(Keys(cache), (std::vector<std::string>{Key(kBob, 3), Key(kBob, 4)}));
  // Three days after the first came, those go; the one of a day later stays.
  NetChange expired;
  // The limit is exact: one second short of three days board 3 stays, at three full days it goes.
  // Board 4 is then two days old.
  Prune(cache, state, c, kNow + 3 * kDay - 1, expired);
  EXPECT_EQ(expired.dropped, 0);
  Prune(cache, state, c, kNow + 3 * kDay, expired);
  EXPECT_EQ(Keys(cache), std::vector<std::string>{Key(kBob, 4)});
  EXPECT_EQ(expired.dropped, 1);
  // Tossed again, a board that went stays out.
  echo.Toss(BoardFrom(kBob, 1));
  echo.Toss(BoardFrom(kBob, 3));
  echo.Update(cache, state, c, kNow + 3 * kDay);
  EXPECT_EQ(Keys(cache), std::vector<std::string>{Key(kBob, 4)});
}

TEST(NetCache, HideAndBlock) {
  Echo echo;
  NetCache cache;
  NetState state;
  echo.Toss(BoardFrom(kBob, 1));
  echo.Toss(BoardFrom(kCarl, 1));
  echo.Toss(BoardFrom(kBob, 2));
  echo.Update(cache, state);
  // Boards are picked by their place in the list, counted from 1. With three boards, 0 and 4 are
  // both out of range, and 2 is Carl's.
  EXPECT_FALSE(HideBoard(cache, state, 0));
  EXPECT_FALSE(HideBoard(cache, state, 4));
  std::optional<NetCacheBoard> hidden = HideBoard(cache, state, 2);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->key, Key(kCarl, 1));
  EXPECT_EQ(state.hidden, std::vector<std::string>{Key(kCarl, 1)});
  int taken = 0;
  EXPECT_TRUE(BlockOrigin(cache, state, kBob.address, taken));
  EXPECT_EQ(taken, 2);
  EXPECT_TRUE(cache.boards.empty());
  // The same address with a domain added counts as the origin blocked above without one.
  EXPECT_FALSE(BlockOrigin(cache, state, *ftn::ParseAddress("21:1/101@fsxnet"), taken));  // refused already
  // A new serial from kBob is refused for its origin, and Carl's board for its hidden key, though
  // his origin is not blocked.
  echo.Toss(BoardFrom(kBob, 3));
  echo.Toss(BoardFrom(kCarl, 1));  // the hidden one, again
  echo.Update(cache, state);
  EXPECT_TRUE(cache.boards.empty());
}

TEST(NetCache, TheFilesBytes) {
  NetCacheBoard b{"21:1/101 00000101", "Bob's BBS", "Some Caller", {"hello", "", "", "", "", "", "-- bye"}, kNow, 7};
  const std::string record = EncodeNetBoard(b);
  ASSERT_EQ(record.size(), static_cast<size_t>(kNetRecordLength));
  // Fixed columns padded with spaces: key 32, BBS 40 and owner 30 make 102. Seven lines of 50 then
  // bring the offset to 452, where two numbers of eight hex digits end the record.
  EXPECT_EQ(record.substr(0, 102), std::string("21:1/101 00000101") + std::string(15, ' ') + "Bob's BBS" +
                                       std::string(31, ' ') + "Some Caller" + std::string(19, ' '));
  EXPECT_EQ(record.substr(102, 50), "hello" + std::string(45, ' '));
  EXPECT_EQ(record.substr(452), "6b2f4c0000000007");
  EXPECT_EQ(DecodeNetBoard(record), b);

  NetMark m{0x6B000000, 7, 4242, 12, 1};
  const std::string mark = EncodeNetMark(m);
  // The mark's text is 71 characters, padded to the length of a board record so that the file is a
  // run of equal records with the mark first.
  EXPECT_EQ(mark, "TACKNET 1 created 6b000000 counter 00000007 size 4242 last 12 pending 1" +
                      std::string(kNetRecordLength - 71, ' '));
  EXPECT_EQ(DecodeNetMark(mark), m);
  EXPECT_EQ(DecodeNetMark(record), std::nullopt);
  // Bytes after the last whole record are ignored. Decoding does not look for duplicates either,
  // so the same board written twice comes back twice.
  NetCache cache = DecodeNetCache(EncodeNetCache({m, {b, b}}) + "partial");
  EXPECT_EQ(cache.mark, m);
  EXPECT_EQ(cache.boards.size(), 2u);
  EXPECT_TRUE(DecodeNetCache("not a cache" + record).boards.empty());  // read again from the base's start

  NetState s;
  s.serial = 0x6B2F4C05;
  s.posted = {{0x0123456789ABCDEFull, "21:1/100 6b2f4c01"}};
  s.gone = {"21:1/101 00000101"};
  s.hidden = {"21:1/102 00000001"};
  s.blocked = {"21:1/103"};
  OutgoingMessage waiting = BoardFrom(kHere, 0x6B2F4C05);
  s.outbox = {{waiting.header, waiting.text}};
  const std::string text = EncodeNetState(s);
  EXPECT_TRUE(
      text.starts_with("serial 6b2f4c05\nposted 0123456789abcdef 21:1/100 6b2f4c01\ngone 21:1/101 00000101\n"
                       "hidden 21:1/102 00000001\nblocked 21:1/103\noutbox "))
      << text;
  std::vector<std::string> lines;
  // Every line must end in a newline, the last one included: npos + 1 wraps to 0 and would start
  // the loop over.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // Placed near the front so that the good lines after it prove that reading goes on past the
  // damage. The broken outbox line at the end must not add a second message.
  lines.insert(lines.begin() + 1, "gone not-an-id");  // a damaged line is left out
  lines.push_back("outbox 00 zz");
  NetState back = DecodeNetState(lines);
  EXPECT_EQ(back.serial, s.serial);
  EXPECT_EQ(back.posted, s.posted);
  EXPECT_EQ(back.gone, s.gone);
  EXPECT_EQ(back.hidden, s.hidden);
  EXPECT_EQ(back.blocked, s.blocked);
  ASSERT_EQ(back.outbox.size(), 1u);
  EXPECT_EQ(back.outbox[0].header, waiting.header);
  EXPECT_EQ(back.outbox[0].text, waiting.text);
}

TEST(NetCache, ListsStayWithinTheirBounds) {
  NetState s;
  // The values pushed are "0" up to kMostGone + 4, five too many, so "0" to "4" fall off the
  // front.
  for (size_t i = 0; i < kMostGone + 5; ++i) PushBounded(s.gone, std::to_string(i), kMostGone);
  ASSERT_EQ(s.gone.size(), kMostGone);
  EXPECT_EQ(s.gone.front(), "5");  // the oldest went
  // A board's hash leaves its number out: compaction renumbers it.
  const std::string rec = std::string("12 ") + "Jane" + std::string(26, ' ') + std::string(350, ' ');
  // The number takes the first three characters. Changing only those keeps the hash, while
  // changing the owner's name after them, Jane to Joan, must alter it.
  EXPECT_EQ(NetBoardHash(rec), NetBoardHash("7  " + rec.substr(3)));
  EXPECT_NE(NetBoardHash(rec), NetBoardHash("12 Joan" + rec.substr(7)));
}

}  // namespace
}  // namespace tw
