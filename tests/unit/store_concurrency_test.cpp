// The board store shared by several processes, and a compaction cut short at
// every one of its steps. Each worker is a forked copy of this test program
// working on one temporary data directory, as door processes on several
// nodes share one DataPath.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/store.h"
#include "board/store_wall.h"
#include "door/text.h"
#include "platform/machine/fake_clock.h"
#include "support/tempdir.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

BoardAppState StateFor(const fs::path& dir) {
  BoardAppState a;
  a.DataPath = dir.string() + "/";
  a.BoardFilePath = a.DataPath + "TACKWALL.DAT";
  a.CallerFilePath = a.DataPath + "PLAYERS.DAT";
  a.ReorgFilePath = a.DataPath + "REORG.DBF";
  return a;
}

// Runs body in a child process; the child's exit code is the body's result
// (an escaping exception is 99). Returns the child's pid.
template <typename Body>
pid_t Spawn(Body body) {
  pid_t pid = fork();
  if (pid == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  return pid;
}

int ExitCode(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

constexpr int kAppends = 8;  // per node
constexpr int kErases = 3;   // per node, after the 3rd, 6th and 8th save

// One node's session: the caller is looked up, saves boards and erases some of
// its own, saving the caller record after each change, and reads the wall in
// between. Returns 0 when every store call answered as it must.
int NodeSession(const fs::path& dir, const std::string& user, int node, int start_fd) {
  char go;
  if (read(start_fd, &go, 1) < 0) return 10;  // wait until every node is ready
  pf::FakeClock clock(pf::Date{3, 7, 2026}, pf::TimeOfDay{12, 0, 0});
  pf::Machine machine;
  machine.clock = &clock;
  DoorSession s(machine);
  s.caller.UserName = user;
  BoardAppState a = StateFor(dir);
  FindCaller(a, s);
  std::mt19937 pick(static_cast<unsigned>(node));
  for (int j = 1; j <= kAppends; ++j) {
    CountBoards(a);
    a.BoardLines = {"node " + Num(node) + " board " + Num(j), "", "", "", "", "", Num(node)};
    // The writer's and the eraser's calls: the board and the caller's record
    // under one hold of the lock.
    if (SaveNewBoard(a, s, 2 * kAppends) != AppendResult::kSaved) return 11;
    // Another node may have compacted since: the board can be gone, but what
    // is read is always a whole board.
    if (LoadBoard(a, a.BoardCount) && a.BoardLines[0].compare(0, 5, "node ") != 0) return 12;
    if (j % 3 == 0 || j == kAppends) {
      // The boards listed can be stale by the time of the erase: another
      // node may compact in between. The erase then refuses and is retried.
      bool erased = false;
      for (int attempt = 0; attempt < 10000 && !erased; ++attempt) {
        std::vector<ListedBoard> own = ListOwnBoardRecords(a);
        if (own.empty()) return 13;
        const ListedBoard& chosen = own[pick() % own.size()];
        erased = EraseOwnBoard(a, s, chosen.position, chosen.record);
      }
      if (!erased) return 14;
    }
  }
  return 0;
}

// One node process a caller, each waiting for the start pipe to close.
std::vector<pid_t> SpawnNodes(const fs::path& dir, const std::vector<std::string>& users, const int (&start)[2]) {
  std::vector<pid_t> nodes;
  for (size_t i = 0; i < users.size(); ++i) {
    nodes.push_back(Spawn([&, i] {
      close(start[1]);
      return NodeSession(dir, users[i], static_cast<int>(i), start[0]);
    }));
  }
  return nodes;
}

// The wall the nodes left: whole records, as many as they saved less what
// they erased, numbered by position, none twice, each board its node's
// caller's (line 7 names the node). Counts each owner's boards.
void CheckWall(const fs::path& dir, const std::vector<std::string>& users, std::map<std::string, int>& per_owner) {
  const std::string boards = ReadBytes(dir / "TACKWALL.DAT");
  ASSERT_EQ(boards.size() % kBoardRecordLength, 0u);
  const int count = static_cast<int>(boards.size() / kBoardRecordLength);
  EXPECT_EQ(count, static_cast<int>(users.size()) * (kAppends - kErases));
  std::set<std::string> seen;
  for (int r = 1; r <= count; ++r) {
    BoardRecord b =
        DecodeBoardRecord(std::string_view(boards).substr((r - 1) * kBoardRecordLength, kBoardRecordLength));
    EXPECT_EQ(Trim(b.Number), Num(r));
    ++per_owner[NameKey(b.Owner)];
    EXPECT_TRUE(seen.insert(b.Lines[0]).second) << "doubled: " << b.Lines[0];
    const int node = IntValue(b.Lines[6]);
    ASSERT_TRUE(node >= 0 && node < static_cast<int>(users.size())) << b.Lines[0];
    EXPECT_EQ(NameKey(b.Owner), NameKey(users[node])) << b.Lines[0];
  }
}

TEST(StoreNodesTest, TenProcessesShareOneDataDirectory) {
  test::TempDir temp;
  const fs::path dir = temp.path();
  // Eight callers of their own, and one caller on two nodes at once under two
  // spellings of the name.
  std::vector<std::string> users;
  for (int i = 0; i < 8; ++i) users.push_back("Caller Number " + Num(i));
  users.push_back("twin");
  users.push_back("  TWIN ");

  int start[2];
  ASSERT_EQ(pipe(start), 0);
  const std::vector<pid_t> nodes = SpawnNodes(dir, users, start);
  for (pid_t node : nodes) ASSERT_GT(node, 0);
  close(start[0]);
  close(start[1]);  // every node starts now
  for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(ExitCode(nodes[i]), 0) << users[i];

  // Board numbers equal positions; every owner has what it saved less what
  // it erased; no board is there twice.
  std::map<std::string, int> per_owner;
  ASSERT_NO_FATAL_FAILURE(CheckWall(dir, users, per_owner));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(per_owner[NameKey(users[i])], kAppends - kErases) << users[i];
  EXPECT_EQ(per_owner["TWIN"], 2 * (kAppends - kErases));
  EXPECT_FALSE(fs::exists(dir / "REORG.DBF"));

  // One caller record per caller, each with its own board count.
  const std::string callers = ReadBytes(dir / "PLAYERS.DAT");
  ASSERT_EQ(callers.size() % kCallerRecordLength, 0u);
  std::map<std::string, int> records;
  for (size_t at = 0; at < callers.size(); at += kCallerRecordLength) {
    CallerRecord c = DecodeCallerRecord(std::string_view(callers).substr(at, kCallerRecordLength));
    ++records[NameKey(c.Name)];
    EXPECT_EQ(c.Date, "03-07-2026");
    if (NameKey(c.Name) != "TWIN") {
      EXPECT_EQ(IntValue(c.OwnBoards), kAppends - kErases) << c.Name;
    }
  }
  EXPECT_EQ(records.size(), 9u);
  for (const auto& [name, n] : records) EXPECT_EQ(n, 1) << name;
}

// ---- the sysop's tool beside the nodes ----

// Runs the built program with the words after it, standard output and error
// sent to a file; its exit status.
int RunProgram(const std::vector<std::string>& words, const fs::path& log) {
  pid_t pid = fork();
  if (pid == 0) {
    std::FILE* f = std::fopen(log.c_str(), "a");
    if (f) {
      dup2(fileno(f), 1);
      dup2(fileno(f), 2);
    }
    std::vector<char*> argv{const_cast<char*>(TACKWALL_BINARY)};
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execv(TACKWALL_BINARY, argv.data());
    _exit(127);
  }
  return ExitCode(pid);
}

const char kSeeded[] = "Seeded Spam";
constexpr int kSeeds = 12;

// The first lines of the seeded boards on the wall, in wall order, and how
// many boards the nodes have there.
std::vector<std::string> SeedsOnWall(const BoardAppState& a, int& node_boards) {
  const std::string boards = ReadWallFiles(a).boards;
  std::vector<std::string> seeds;
  node_boards = 0;
  for (size_t at = 0; at + kBoardRecordLength <= boards.size(); at += kBoardRecordLength) {
    BoardRecord b = DecodeBoardRecord(std::string_view(boards).substr(at, kBoardRecordLength));
    if (NameKey(b.Owner) == NameKey(kSeeded)) {
      seeds.push_back(Trim(b.Lines[0]));
    } else {
      ++node_boards;
    }
  }
  return seeds;
}

// The sysop at the shell while the nodes run: erases seeded boards by their
// numbers twice, each time once the nodes have put up more boards, then the
// rest by owner. The nodes' boards always follow the seeded ones, so the
// numbers the sysop gives name seeded boards whatever the nodes do meanwhile.
int SysopTool(const fs::path& dir, int start_fd) {
  char go;
  if (read(start_fd, &go, 1) < 0) return 20;
  const BoardAppState a = StateFor(dir);
  const std::string setup = (dir / "SETUP.DAT").string();
  const fs::path log = dir / "tool.log";
  struct Step {
    int node_boards;  // wait until the nodes have this many up
    std::vector<std::string> words;
    std::vector<std::string> seeds_left;
  };
  const std::vector<Step> steps = {
      {8,
       {"erase", "12", "2", "4"},
       {"seed 1", "seed 3", "seed 5", "seed 6", "seed 7", "seed 8", "seed 9", "seed 10", "seed 11"}},
      {20, {"erase", "1", "9"}, {"seed 3", "seed 5", "seed 6", "seed 7", "seed 8", "seed 9", "seed 10"}},
      {30, {"erase", "--owner", "  seeded SPAM "}, {}},
  };
  int code = 21;
  for (const Step& step : steps) {
    int node_boards = 0;
    for (int polls = 0; polls < 1000000; ++polls) {
      SeedsOnWall(a, node_boards);
      if (node_boards >= step.node_boards) break;
    }
    if (node_boards < step.node_boards) return code;
    std::vector<std::string> words{"--wall"};
    words.insert(words.end(), step.words.begin(), step.words.end());
    words.insert(words.end(), {"--setup", setup});
    if (RunProgram(words, log) != 0) return code + 1;
    if (SeedsOnWall(a, node_boards) != step.seeds_left) return code + 2;
    code += 3;
  }
  return 0;
}

TEST(StoreNodesTest, TheSysopsToolErasesWhileEightNodesWriteAndErase) {
  test::TempDir temp;
  const fs::path dir = temp.path();
  temp.Write("SETUP.DAT", dir.string() + "/\r\n\r\n\r\nY\r\n");
  std::string seeded;
  for (int i = 1; i <= kSeeds; ++i) seeded += EncodeBoardRecord(BoardRecord{Num(i), kSeeded, {"seed " + Num(i)}});
  temp.Write("TACKWALL.DAT", seeded);
  temp.Write("PLAYERS.DAT", EncodeCallerRecord(CallerRecord{kSeeded, "12", "03-01-2026", Num(kSeeds)}));
  std::vector<std::string> users;
  for (int i = 0; i < 8; ++i) users.push_back("Caller Number " + Num(i));

  int start[2];
  ASSERT_EQ(pipe(start), 0);
  const std::vector<pid_t> nodes = SpawnNodes(dir, users, start);
  for (pid_t node : nodes) ASSERT_GT(node, 0);
  const pid_t tool = Spawn([&] {
    close(start[1]);
    return SysopTool(dir, start[0]);
  });
  ASSERT_GT(tool, 0);
  close(start[0]);
  close(start[1]);
  for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(ExitCode(nodes[i]), 0) << users[i];
  EXPECT_EQ(ExitCode(tool), 0) << temp.Read("tool.log");

  // Only the nodes' boards are left, each once, numbered by position, every
  // node with what it saved less what it erased.
  std::map<std::string, int> per_owner;
  ASSERT_NO_FATAL_FAILURE(CheckWall(dir, users, per_owner));
  for (const std::string& u : users) EXPECT_EQ(per_owner[NameKey(u)], kAppends - kErases) << u;
  EXPECT_FALSE(fs::exists(dir / "REORG.DBF"));

  // The seeded caller's count came down with its boards; the nodes' records
  // count their own.
  const std::string callers = ReadBytes(dir / "PLAYERS.DAT");
  ASSERT_EQ(callers.size() % kCallerRecordLength, 0u);
  EXPECT_EQ(callers.size() / kCallerRecordLength, users.size() + 1);
  for (size_t at = 0; at < callers.size(); at += kCallerRecordLength) {
    CallerRecord c = DecodeCallerRecord(std::string_view(callers).substr(at, kCallerRecordLength));
    if (NameKey(c.Name) == NameKey(kSeeded)) {
      EXPECT_EQ(EncodeCallerRecord(c), EncodeCallerRecord(CallerRecord{kSeeded, "12", "03-01-2026", "0"}));
    } else {
      EXPECT_EQ(IntValue(c.OwnBoards), kAppends - kErases) << c.Name;
    }
  }
}

// ---- a compaction cut short ----

int g_stop_at = 0;
void StopAtStep(int step) {
  if (step == g_stop_at) _exit(42);
}

TEST(StoreCrashTest, BoardFileIsWholeWhereverACompactionStops) {
  test::TempDir temp;
  const fs::path dir = temp.path();
  BoardAppState a = StateFor(dir);
  a.CallerBoardName = "Owner 1";
  // 200 boards, every tenth of them erased by an older door: the file before
  // and after the erase of board 1, which compacts them all.
  std::string before, after;
  int live = 0;
  for (int i = 1; i <= 200; ++i) {
    if (i % 10 == 0) {
      before += EncodeBoardRecord(BoardRecord{});
      continue;
    }
    BoardRecord b{Num(i), "Owner " + Num(i % 7), {"board " + Num(i)}};
    before += EncodeBoardRecord(b);
    if (i == 1) continue;
    b.Number = Num(++live);
    after += EncodeBoardRecord(b);
  }
  const std::string chosen = before.substr(0, kBoardRecordLength);
  auto reset = [&] {
    std::ofstream(dir / "TACKWALL.DAT", std::ios::binary | std::ios::trunc) << before;
    fs::remove(dir / "REORG.DBF");
  };
  pf::FakeClock clock(pf::Date{3, 7, 2026}, pf::TimeOfDay{12, 0, 0});
  pf::Machine machine;
  machine.clock = &clock;
  DoorSession s(machine);

  int stops = 0;
  bool renamed = false;
  for (int k = 1;; ++k) {
    reset();
    const int code = ExitCode(Spawn([&] {
      g_stop_at = k;
      SetCompactionProbe(StopAtStep);
      EraseOwnBoard(a, s, 1, chosen);
      return 0;
    }));
    ASSERT_TRUE(code == 42 || code == 0) << "step " << k << " exit " << code;
    const std::string now = ReadBytes(dir / "TACKWALL.DAT");
    if (now == after) {
      renamed = true;
    } else {
      EXPECT_TRUE(now == before) << "the board file is neither the old nor the new one after step " << k << " ("
                                 << now.size() << " bytes)";
      EXPECT_FALSE(renamed) << "the old board file came back after step " << k;
    }
    // The next compaction, on any node, starts over from what is left (the
    // erase again, which finds its board gone once the new file is there).
    EraseOwnBoard(a, s, 1, chosen);
    EXPECT_TRUE(ReadBytes(dir / "TACKWALL.DAT") == after) << "compacting again after a stop at step " << k;
    EXPECT_FALSE(fs::exists(dir / "REORG.DBF"));
    if (code == 0) break;  // the compaction ran past its last step
    ++stops;
  }
  EXPECT_TRUE(renamed);
  EXPECT_EQ(stops, 6);  // emptied, created, written, flushed, closed, renamed
}

TEST(StoreCrashTest, AnEraseCutShortLeavesTheOldWallOrTheNew) {
  test::TempDir temp;
  const fs::path dir = temp.path();
  BoardAppState a = StateFor(dir);
  a.CallerBoardName = "Owner 2";
  std::string before, after;
  for (int i = 1; i <= 50; ++i) {
    BoardRecord b{Num(i), "Owner " + Num(i % 3), {"board " + Num(i)}};
    before += EncodeBoardRecord(b);
    if (i == 2) continue;
    b.Number = Num(i < 2 ? i : i - 1);
    after += EncodeBoardRecord(b);
  }
  const std::string chosen = before.substr(kBoardRecordLength, kBoardRecordLength);
  int stops = 0;
  for (int k = 1;; ++k) {
    std::ofstream(dir / "TACKWALL.DAT", std::ios::binary | std::ios::trunc) << before;
    const int code = ExitCode(Spawn([&] {
      g_stop_at = k;
      SetCompactionProbe(StopAtStep);
      pf::FakeClock clock(pf::Date{3, 7, 2026}, pf::TimeOfDay{12, 0, 0});
      pf::Machine machine;
      machine.clock = &clock;
      DoorSession s(machine);
      return EraseOwnBoard(a, s, 2, chosen) ? 0 : 1;
    }));
    ASSERT_TRUE(code == 42 || code == 0) << "step " << k << " exit " << code;
    const std::string now = ReadBytes(dir / "TACKWALL.DAT");
    EXPECT_TRUE(now == (k >= 6 ? after : before)) << "after step " << k << " (" << now.size() << " bytes)";
    // Whatever was left, the next operation on any node finds no work file.
    CountBoards(a);
    EXPECT_FALSE(fs::exists(dir / "REORG.DBF")) << "after step " << k;
    if (code == 0) break;
    ++stops;
  }
  EXPECT_EQ(stops, 6);
}

}  // namespace
}  // namespace tw
