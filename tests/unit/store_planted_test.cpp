// The board store in a data directory a group shares, with things planted
// in it: links and FIFOs by the store's names are refused and nothing is
// written through them, files longer than the store reads are refused, and
// a lock that another process keeps is waited for with a bound and given up
// when the door is asked to end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board/store.h"
#include "door/text.h"
#include "platform/files/files.h"
#include "platform/machine/fake_clock.h"
#include "support/in_child.h"
#include "support/tempdir.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::DosOutcome;
using test::InChild;

std::string Board(int number, std::string_view owner, std::string_view line1 = "") {
  return PadRight(Num(number), 3) + PadRight(owner, 30) + PadRight(line1, 50) + std::string(300, ' ');
}

class StorePlanted : public ::testing::Test {
 protected:
  StorePlanted() : root_(fs::canonical(dir_.path()).string()), session_(machine_) {
    machine_.clock = &clock_;
    a_.DataPath = "data/";
    a_.BoardFilePath = a_.DataPath + "TACKWALL.DAT";
    a_.CallerFilePath = a_.DataPath + "PLAYERS.DAT";
    a_.ReorgFilePath = a_.DataPath + "REORG.DBF";
    a_.StoreWait = {.clock = &clock_};
    a_.CallerBoardName = "Mallory";
    a_.BoardLines = {"rm -rf ~ # a board", "", "", "", "", "", ""};
    session_.caller.UserName = "Mallory";
    dir_.Write("data/TACKWALL.DAT", Board(1, "Mallory", "mine") + Board(2, "Alice", "hers"));
    dir_.Write("data/TACKWALL.LCK", "");
    dir_.Write("victim/.profile", "the victim's own\n");
  }

  // Every name in the data directory and the victim's, with their bytes.
  std::vector<std::string> Everything() const {
    std::vector<std::string> all;
    for (const char* d : {"data", "victim"})
      for (const auto& e : fs::directory_iterator(fs::path(root_) / d)) {
        std::string entry = e.path().string() + (fs::is_symlink(e.symlink_status()) ? " -> link" : "");
        if (e.symlink_status().type() == fs::file_type::regular) entry += " = " + dir_.Read(e.path().string());
        all.push_back(entry);
      }
    std::sort(all.begin(), all.end());
    return all;
  }

  test::TempDir dir_;  // also the current directory
  std::string root_;
  pf::FakeClock clock_{pf::Date{3, 7, 2026}, pf::TimeOfDay{21, 30, 0}};
  pf::Machine machine_;
  DoorSession session_;
  BoardAppState a_;
};

// A group member links or plants the store's files: each of the door's
// operations is refused naming the file and what it is, and nothing is
// written anywhere, the file linked to least of all.
TEST_F(StorePlanted, LinksAndFifosByTheStoresNamesAreRefused) {
  struct Case {
    const char* name;  // in the data directory
    bool fifo;         // else a link to the victim's file
    const char* what;
    std::function<void(BoardAppState&, DoorSession&)> op;
  };
  const auto listed = [](BoardAppState& a) { return ListOwnBoardRecords(a).at(0).record; };
  const std::vector<Case> cases = {
      {"TACKWALL.DAT", false, "a new board", [](BoardAppState& a, DoorSession& s) { SaveNewBoard(a, s, 10); }},
      {"TACKWALL.DAT", true, "a new board", [](BoardAppState& a, DoorSession& s) { SaveNewBoard(a, s, 10); }},
      {"TACKWALL.DAT", false, "a board looked up", [](BoardAppState& a, DoorSession&) { LoadBoard(a, 1); }},
      {"TACKWALL.DAT", true, "the boards counted", [](BoardAppState& a, DoorSession&) { CountBoards(a); }},
      {"PLAYERS.DAT", false, "the caller found", [](BoardAppState& a, DoorSession& s) { FindCaller(a, s); }},
      {"PLAYERS.DAT", false, "the caller saved", [](BoardAppState& a, DoorSession& s) { SaveCaller(a, s); }},
      {"PLAYERS.DAT", true, "the caller found", [](BoardAppState& a, DoorSession& s) { FindCaller(a, s); }},
      {"TACKWALL.LCK", true, "the boards counted", [](BoardAppState& a, DoorSession&) { CountBoards(a); }},
      {"TACKWALL.LCK", false, "a new board", [](BoardAppState& a, DoorSession& s) { SaveNewBoard(a, s, 10); }},
      // The work file of a compaction, linked to where nothing is yet: the
      // compaction would make the file through the link, and rename the link
      // over the board file.
      {"REORG.DBF", false, "an erase", [&](BoardAppState& a, DoorSession& s) { EraseOwnBoard(a, s, 1, listed(a)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.fifo ? " a FIFO: " : " a link: ") + c.what);
    const std::string planted = "data/" + std::string(c.name);
    // A wall in use: its boards and its lock file.
    fs::remove_all("data");
    fs::remove("victim/made-through-link");
    dir_.Write("data/TACKWALL.DAT", Board(1, "Mallory", "mine") + Board(2, "Alice", "hers"));
    dir_.Write("data/TACKWALL.LCK", "");
    fs::remove(planted);
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(planted.c_str(), 0666), 0);
    } else {
      fs::create_symlink(c.name == std::string("REORG.DBF") ? "../victim/made-through-link" : "../victim/.profile",
                         planted);
    }
    const std::vector<std::string> before = Everything();
    BoardAppState& a = a_;
    DoorSession& s = session_;
    EXPECT_EQ(InChild([&] { return DosOutcome([&] { c.op(a, s); }); }, 5),
              "error 75: " + root_ + "/" + planted + " is " + (c.fifo ? "a FIFO" : "a symbolic link"));
    EXPECT_EQ(Everything(), before);
  }
}

// The board file holds at most 999 records and the caller file at most
// 100000: a longer file (a sparse one planted, a runaway) is refused naming
// its size, and never read; counting needs no read and still counts.
TEST_F(StorePlanted, FilesLongerThanTheStoreReadsAreRefused) {
  dir_.Write("data/TACKWALL.DAT", "");
  fs::resize_file("data/TACKWALL.DAT", 999 * 383 + 382);
  EXPECT_EQ(DosOutcome([&] { LoadBoard(a_, 1); }), "done");  // 999 records and a partial one
  fs::resize_file("data/TACKWALL.DAT", 1000 * 383);
  for (auto op : std::vector<std::function<void()>>{[&] { LoadBoard(a_, 1); }, [&] { ListOwnBoardRecords(a_); },
                                                    [&] { SaveNewBoard(a_, session_, 10); }}) {
    EXPECT_EQ(DosOutcome(op),
              "error 75: " + root_ + "/data/TACKWALL.DAT is 383000 bytes, more than the 382999 the door reads of it");
  }
  EXPECT_EQ(fs::file_size("data/TACKWALL.DAT"), 383000u);
  CountBoards(a_);
  EXPECT_EQ(a_.BoardCount, 1000);

  dir_.Write("data/PLAYERS.DAT", "");
  fs::resize_file("data/PLAYERS.DAT", 100000 * 46);
  EXPECT_EQ(DosOutcome([&] { FindCaller(a_, session_); }), "done");
  fs::resize_file("data/PLAYERS.DAT", 100001 * 46);
  EXPECT_EQ(DosOutcome([&] { FindCaller(a_, session_); }),
            "error 75: " + root_ + "/data/PLAYERS.DAT is 4600046 bytes, more than the 4600045 the door reads of it");
}

// Another process keeps the store's lock (a node stopped with Ctrl-Z, a
// wall tool stuck on a hung disk): the operation waits on the session's
// clock for the bound, then fails naming the holder, with nothing done; a
// door asked to end meanwhile stops waiting at once.
TEST_F(StorePlanted, ALockKeptElsewhereIsWaitedForWithABoundAndGivenUpAtTheEnd) {
  test::LockHolder holder(root_ + "/data/TACKWALL.LCK");
  const std::vector<std::string> before = Everything();
  const int64_t t0 = clock_.MonotonicMs();
  const std::optional<std::string> outcome = InChild([&] {
    const std::string out = DosOutcome([&] { SaveNewBoard(a_, session_, 10); });
    return out + " after " + std::to_string(clock_.MonotonicMs() - t0) + " ms";
  });
  ASSERT_TRUE(outcome.has_value()) << "the wait did not end";
  const std::string held =
      "error 70: " + root_ + "/data/TACKWALL.LCK is held by process " + std::to_string(holder.pid()) + " (";
  EXPECT_EQ(outcome->substr(0, held.size()), held) << *outcome;
  const int64_t waited = std::stoll(outcome->substr(outcome->rfind(" after ") + 7));
  EXPECT_GE(waited, kStoreLockWaitMs);
  EXPECT_LE(waited, kStoreLockWaitMs + 50);
  EXPECT_EQ(Everything(), before);

  a_.StoreWait.ended = [] { return true; };
  EXPECT_EQ(InChild([&] {
              try {
                SaveNewBoard(a_, session_, 10);
              } catch (const pf::LockWaitEnded&) {
                return "ended after " + std::to_string(clock_.MonotonicMs() - t0) + " ms";
              }
              return std::string("saved");
            }),
            "ended after 0 ms");
  EXPECT_EQ(Everything(), before);
}

}  // namespace
}  // namespace tw
