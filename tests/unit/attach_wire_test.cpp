// The attach socket's messages: framing, the hello, the screen, the keys,
// the facts of --nodes, and the names of the sockets.
#include "attach/attach_wire.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "attach/attach_link.h"
#include "attach/run_dir.h"
#include "platform/console/console.h"
#include "platform/line/line.h"
#include "platform/machine/node_facts.h"

namespace pf {
namespace {

using wire::Type;

TEST(AttachWire, MessagesComeOutWholeHoweverTheBytesArrive) {
  std::string bytes;
  const std::vector<std::pair<Type, std::string>> sent = {
      {Type::kKey, std::string("\0H", 2)},
      {Type::kShellBegin, ""},
      {Type::kOutput, std::string(wire::kMaxPayload, 'x')},
      {Type::kInput, "ls\r"},
  };
  for (const auto& [type, payload] : sent) wire::Append(bytes, type, payload);
  EXPECT_EQ(bytes.substr(0, 5), std::string("K\0\2\0H", 5));  // type, length high byte first, payload

  for (size_t piece : {size_t{1}, size_t{7}, bytes.size()}) {
    SCOPED_TRACE(piece);
    wire::Reader reader;
    std::vector<std::pair<Type, std::string>> got;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      ASSERT_TRUE(reader.Push(std::string_view(bytes).substr(at, piece)));
      while (auto m = reader.Next()) got.emplace_back(m->type, m->payload);
      EXPECT_LT(reader.Held(), wire::kMaxPayload + 3 + piece);
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(reader.Held(), 0u);
  }
}

TEST(AttachWire, APeerThatSendsWhatIsNoMessageIsFoundOutAtItsHeader) {
  const std::vector<std::string> broken = {
      std::string("Z\0\0", 3),      // no such type
      std::string("K\x20\x01", 3),  // 8193 bytes: longer than any message
  };
  for (const std::string& b : broken) {
    wire::Reader reader;
    std::string good;
    wire::Append(good, Type::kKey, "a");
    EXPECT_FALSE(reader.Push(good + b));
    EXPECT_TRUE(reader.Broken());
    EXPECT_FALSE(reader.Next());  // not even the good one before it: the connection is closed
    EXPECT_FALSE(reader.Push(good));
  }
}

TEST(AttachWire, HelloCarriesTheModeAndTheTerminalSize) {
  const std::string bytes = wire::EncodeHello({.mode = wire::kQuery, .rows = 50, .cols = 132});
  EXPECT_EQ(bytes, std::string("\x01Q\0\x32\0\x84", 6));
  auto h = wire::DecodeHello(bytes);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->mode, wire::kQuery);
  EXPECT_EQ(h->rows, 50);
  EXPECT_EQ(h->cols, 132);
  EXPECT_FALSE(wire::DecodeHello(std::string("\x01X\0\x19\0\x50", 6)));  // no such mode
  EXPECT_FALSE(wire::DecodeHello("\x01"));
  int rows = 0, cols = 0;
  EXPECT_TRUE(wire::DecodeSize(wire::EncodeSize(24, 80), rows, cols));
  EXPECT_EQ(rows * 1000 + cols, 24080);
  EXPECT_FALSE(wire::DecodeSize("abc", rows, cols));
}

// A hello says its version: one built without it is the first version's, the
// console of today says the version that is told the status rows. Those go
// as two bytes, the first row and the count, in a message of their own.
TEST(AttachWire, TheStatusRowsGoAsARowAndACountToConsolesOfTheSecondVersion) {
  const std::string today = wire::EncodeHello({.version = wire::kStatusRowsVersion, .mode = wire::kAttach, .rows = 24});
  EXPECT_EQ(today, std::string("\x02\x41\0\x18\0\x50", 6));
  ASSERT_TRUE(wire::DecodeHello(today));
  EXPECT_EQ(wire::DecodeHello(today)->version, 2);
  EXPECT_EQ(wire::DecodeHello(wire::EncodeHello({}))->version, 1);

  EXPECT_EQ(wire::EncodeStatusRows(24, 2), "\x18\x02");
  std::string bytes;
  wire::Append(bytes, Type::kStatusRows, wire::EncodeStatusRows(1, 0));
  EXPECT_EQ(bytes, std::string("L\0\x02\x01\0", 5));
  wire::Reader reader;
  ASSERT_TRUE(reader.Push(bytes));
  auto m = reader.Next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->type, Type::kStatusRows);
  int first = -1, count = -1;
  ASSERT_TRUE(wire::DecodeStatusRows(m->payload, first, count));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(count, 0);
  for (const std::string& bad : {std::string(), std::string("\x18"), std::string("\x18\x02\x00", 3)})
    EXPECT_FALSE(wire::DecodeStatusRows(bad, first, count)) << bad.size();
}

TEST(AttachWire, TheScreenArrivesCellForCellWithItsCursor) {
  LocalScreen door;
  door.SetColour(14, 4);
  door.Write("\x1b[24;1Hnode 1 \x1b[5;31;47mblink");
  door.PutCell(25, 80, Cell{0xDB, 0x9F});
  door.PutCell(1, 1, Cell{0x00, 0x87});
  door.SetCursor(17, 51);
  door.ShowCursor(false);
  const std::string payload = wire::EncodeScreen(door);
  ASSERT_EQ(payload.size(), wire::kScreenPayload);

  LocalScreen console;
  ASSERT_TRUE(wire::DecodeScreen(payload, console));
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(console.At(r, c), door.At(r, c)) << r << "," << c;
  EXPECT_EQ(console.CursorRow(), 17);
  EXPECT_EQ(console.CursorCol(), 51);
  EXPECT_FALSE(console.CursorVisible());
  // The same screen again changes nothing the console would repaint.
  const uint64_t gen = console.Generation();
  ASSERT_TRUE(wire::DecodeScreen(payload, console));
  EXPECT_EQ(console.Generation(), gen);
  EXPECT_FALSE(wire::DecodeScreen(payload.substr(1), console));
}

// The changes from one screen to the next: the cursor, then each run of
// changed cells with its row, first column and count. Drawn on the screen
// before, they give the screen after, cell for cell.
TEST(AttachWire, TheChangedCellsGoAsRunsAndDrawTheScreenAfter) {
  struct Case {
    const char* what;
    std::function<void(LocalScreen&)> change;
    std::string payload;  // empty: only its size and the screen it draws are checked
  };
  const Case cases[] = {
      {"nothing", [](LocalScreen&) {}, std::string("\x05\x07\x01", 3)},
      {"the cursor alone", [](LocalScreen& s) { s.SetCursor(9, 80); }, std::string("\x09\x50\x01", 3)},
      {"one cell",
       [](LocalScreen& s) {
         s.PutCell(2, 3, Cell{'x', 0x1E});
       },
       std::string("\x05\x07\x01\x02\x03\x01x\x1e", 8)},
      // Two cells one apart are one run over the cell between; two apart,
      // two runs.
      {"a cell apart", [](LocalScreen& s) { s.PutText(25, 78, "a", 0x07), s.PutText(25, 80, "b", 0x07); },
       std::string("\x05\x07\x01\x19\x4e\x03"
                   "a\x07 \x07"
                   "b\x07",
                   12)},
      {"two cells apart", [](LocalScreen& s) { s.PutText(1, 1, "a", 0x07), s.PutText(1, 4, "b", 0x07); },
       std::string("\x05\x07\x01\x01\x01\x01"
                   "a\x07"
                   "\x01\x04\x01"
                   "b\x07",
                   13)},
      {"the whole screen", [](LocalScreen& s) { s.SetColour(4, 1), s.ClearAll(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocalScreen before;
    before.Write("\x1b[5;1Hmenu: ");
    LocalScreen after = before;
    c.change(after);
    const std::string changes = wire::EncodeChanges(wire::EncodeScreen(before), wire::EncodeScreen(after));
    if (!c.payload.empty()) {
      EXPECT_EQ(changes, c.payload);
    }
    EXPECT_LE(changes.size(), 3 + 25 * (3 + 160u));
    LocalScreen console = before;
    ASSERT_TRUE(wire::DecodeChanges(changes, console));
    EXPECT_EQ(wire::EncodeScreen(console), wire::EncodeScreen(after));
  }
}

// What is no list of changes draws nothing at all, not even the good run
// before what is wrong.
TEST(AttachWire, ChangesOffTheScreenOrCutShortAreRefusedWhole) {
  const std::string cursor("\x01\x01\x01", 3), good_run("\x01\x01\x01z\x07", 5);
  const std::string bad_runs[] = {
      std::string("\x1a\x01\x01z\x07", 5),  // row 26
      std::string("\x01\x00\x01z\x07", 5),  // column 0
      std::string("\x01\x50\x02zzzz", 7),   // past column 80
      std::string("\x01\x01\x00", 3),       // no cells
      std::string("\x01\x01\x02z\x07", 5),  // cut short
      std::string("\x01\x01", 2),           // a run's start cut short
  };
  for (const std::string& bad : bad_runs) {
    LocalScreen console;
    const std::string was = wire::EncodeScreen(console);
    EXPECT_FALSE(wire::DecodeChanges(cursor + good_run + bad, console)) << bad.size();
    EXPECT_EQ(wire::EncodeScreen(console), was);
  }
  LocalScreen console;
  EXPECT_FALSE(wire::DecodeChanges(cursor.substr(0, 2), console));
  ASSERT_TRUE(wire::DecodeChanges(cursor + good_run, console));
  EXPECT_EQ(console.At(1, 1), (Cell{'z', 0x07}));
}

TEST(AttachWire, KeysAreWhatTheDoorsOwnConsoleGives) {
  struct Case {
    std::string key;
    bool valid;
  };
  const Case cases[] = {
      {"a", true},
      {"\r", true},
      {KeyString(key::kF10), true},
      {KeyString(key::kUp), true},
      {std::string("\0", 1), true},  // one character, as the console may give it
      {"", false},
      {"ab", false},
      {std::string("\0\0", 2), false},
      {std::string("\0Hx", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(wire::ValidKey(c.key), c.valid) << c.key.size();
}

TEST(NodeFacts, GoAsLinesAndComeBackWithNoControlByte) {
  NodeFacts f{.node = 3,
              .pid = 4242,
              .caller = "JANE\x1b[2J\nCALLER\x81",
              .minutes_left = 65,
              .idle_seconds = 12,
              .doing = "chat",
              .line = "stdio socket"};
  const std::string text = EncodeFacts(f);
  EXPECT_EQ(text,
            "node=3\npid=4242\ncaller=JANE [2J CALLER\x81\nminutes_left=65\nidle_seconds=12\ndoing=chat\n"
            "line=stdio socket\n");
  auto back = DecodeFacts(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->node, 3);
  EXPECT_EQ(back->pid, 4242);
  EXPECT_EQ(back->caller, "JANE [2J CALLER\x81");
  EXPECT_EQ(back->minutes_left, 65);
  EXPECT_EQ(back->idle_seconds, 12);
  EXPECT_EQ(back->doing, "chat");
  EXPECT_EQ(back->line, "stdio socket");
  EXPECT_FALSE(DecodeFacts(""));
  EXPECT_FALSE(DecodeFacts("nothing here"));
}

// The sysop guide's list of what the Line column of tackwall --nodes says
// holds every value a door gives there.
TEST(NodeFacts, TheGuideListsEveryLineValue) {
  std::ifstream in(std::string(TACKWALL_SOURCE_DIR) + "/docs/sysop-guide.md");
  std::stringstream all;
  all << in.rdbuf();
  const std::string guide = all.str();
  const size_t from = guide.find("`tackwall --nodes` prints one line per running node");
  ASSERT_NE(from, std::string::npos);
  const std::string paragraph = guide.substr(from, guide.find("\n\n", from) - from);
  std::vector<std::string_view> values(kLineKinds.begin(), kLineKinds.end());
  values.push_back("local");
  values.push_back("stdio");
  for (std::string_view v : values)
    EXPECT_NE(paragraph.find("`" + std::string(v) + "`"), std::string::npos) << v << " in: " << paragraph;
}

TEST(NodeTable, OneLineANodeWithinEightyColumnsTheCallerAsThePcShowedIt) {
  const std::vector<NodeEntry> nodes = {
      {"node3.sock",
       NodeFacts{.node = 3,
                 .caller = "JANE \x01\x1b[2J",
                 .minutes_left = 65,
                 .idle_seconds = 12,
                 .doing = "chat",
                 .line = "stdio socket"},
       ""},
      {"node12-2.sock",
       NodeFacts{.node = 12,
                 .caller = std::string(30, 'X'),
                 .minutes_left = 1000,
                 .idle_seconds = 30000,
                 .doing = "starting",
                 .line = "pty"},
       ""},
      {"node4.sock", std::nullopt, "not answering"},
  };
  EXPECT_EQ(NodeTable(nodes),
            "Node  Caller                Left  Idle  Doing    Line         Socket\n"
            "   3  JANE \u263a\u2190[2J             65m   12s  chat     stdio socket node3.sock\n"
            "  12  XXXXXXXXXXXXXXXXXXXX 1000m 30000s  starting pty          node12-2.sock\n"
            "   4  (not answering)  node4.sock\n");
  const std::string numbered = NodeTable({nodes[0]}, true);
  EXPECT_EQ(numbered.substr(numbered.find('\n') + 1, 12), "1)     3  JA");
}

// Whatever a door says of itself or of why it says nothing, the table
// shows it and the sysop's terminal is not told to do anything.
TEST(NodeTable, WhatADoorSaysIsShownNeverActedOn) {
  const std::vector<NodeEntry> nodes = {
      {"node3.sock",
       NodeFacts{.node = 3, .caller = "JANE", .doing = "\x1b]0;x\x07", .line = std::string("\xc2\x9b") + "2J"}, ""},
      {"node4.sock", std::nullopt, "\x1b[2Jrefused\r\n"},
  };
  EXPECT_EQ(NodeTable(nodes),
            "Node  Caller                Left  Idle  Doing    Line         Socket\n"
            "   3  JANE                    0m    0s  ^[]0;x^G \\xC2\\x9B2J   node3.sock\n"
            "   4  (^[[2Jrefused^M^J)  node4.sock\n");
}

TEST(SocketNames, NameTheNodeAndTheDoorsThatShareItsNumber) {
  EXPECT_EQ(SocketName(3), "node3.sock");
  EXPECT_EQ(SocketName(3, 2), "node3-2.sock");
  EXPECT_EQ(SocketName(-1), "node0.sock");
  struct Case {
    std::string name;
    int node, k;  // node -1: not a socket's name
  };
  const Case cases[] = {
      {"node3.sock", 3, 1},   {"node12-4.sock", 12, 4},  {"node0.sock", 0, 1},  {"node3-1.sock", -1, 0},
      {"node.sock", -1, 0},   {"node3.sock.tmp", -1, 0}, {"nodex.sock", -1, 0}, {"node3-.sock", -1, 0},
      {"xnode3.sock", -1, 0}, {"node-3.sock", -1, 0},
  };
  for (const Case& c : cases) {
    auto nk = ParseSocketName(c.name);
    EXPECT_EQ(nk.has_value(), c.node >= 0) << c.name;
    if (nk && c.node >= 0) {
      EXPECT_EQ(*nk, std::make_pair(c.node, c.k)) << c.name;
    }
  }
}

TEST(RunDirPath, TackwallRunElseTheRuntimeDirectoryElseTmp) {
  struct Case {
    std::string run, xdg, path;
  };
  const Case cases[] = {
      {"/srv/bbs/run", "/run/user/1000", "/srv/bbs/run"},
      {"", "/run/user/1000", "/run/user/1000/tackwall"},
      {"", "", "/tmp/tackwall-1000"},
  };
  for (const Case& c : cases) {
    auto env = [&](const std::string& name) {
      return name == "TACKWALL_RUN" ? c.run : name == "XDG_RUNTIME_DIR" ? c.xdg : std::string();
    };
    EXPECT_EQ(RunDirPath(env, 1000), c.path);
  }
}

}  // namespace
}  // namespace pf
