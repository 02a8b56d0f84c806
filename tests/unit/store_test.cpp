// The board store on real files in a temporary data directory: record bytes,
// the board and caller lists, compaction and the set-up file.
#include "board/store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "door/text.h"
#include "platform/files/files.h"
#include "platform/machine/fake_clock.h"
#include "support/tempdir.h"

namespace tw {
namespace {

// A board record is 383 bytes: number 3, owner 30 and seven lines of 50. Blanks(383) is therefore
// one whole deleted record.
std::string Blanks(size_t n) { return std::string(n, ' '); }

// A board record built field by field, independently of the store's encoder.
std::string Board(int number, std::string_view owner, std::string_view line1 = "", std::string_view line7 = "") {
  return PadRight(Num(number), 3) + PadRight(owner, 30) + PadRight(line1, 50) + Blanks(250) + PadRight(line7, 50);
}

// One caller record: name 30, last board read 3, date 10 and own-board count 3, 46 bytes with
// nothing between the fields.
std::string Caller(std::string_view name, std::string_view last, std::string_view date, std::string_view own) {
  return PadRight(name, 30) + PadRight(last, 3) + PadRight(date, 10) + PadRight(own, 3);
}

// Gives each test a fresh directory, a clock that stands still until it is set, and a store state
// whose paths point into that directory. Tests plant raw bytes with Put, run a store call on a_
// and compare the raw bytes with Bytes, so the store's own reading is not what judges its writing.
class StoreTest : public ::testing::Test {
 protected:
  StoreTest() : session_(machine_) {
    machine_.clock = &clock_;
    // The store's paths are made by plain concatenation, so the separator has to be part of
    // DataPath.
    a_.DataPath = dir_.path() + "/";
    a_.BoardFilePath = a_.DataPath + "TACKWALL.DAT";
    a_.CallerFilePath = a_.DataPath + "PLAYERS.DAT";
    a_.ReorgFilePath = a_.DataPath + "REORG.DBF";
  }

  std::string Bytes(const std::string& name) const { return dir_.Read(name); }
  void Put(const std::string& name, const std::string& bytes) const { dir_.Write(name, bytes); }
  bool Exists(const std::string& name) const { return dir_.Exists(name); }
  // The record at a position of the board file as it is now (blanks past
  // its end): what the eraser's list would hold for it.
  std::string At(int position) const {
    std::string bytes = Bytes("TACKWALL.DAT");
    // Position 0 or less has no record, and position - 1 would wrap to a huge offset once cast to
    // size_t.
    if (position < 1) return Blanks(383);
    // The resize both cuts off the records behind the wanted one and fills up a file that is too
    // short. Position 2 of a three-board file: cut to 766 bytes, then the bytes from 383 on are
    // the record.
    bytes.resize(static_cast<size_t>(position) * 383, ' ');
    return bytes.substr(static_cast<size_t>(position - 1) * 383);
  }
  // The working board saved as the writer saves it, with room for any
  // number of the caller's own.
  AppendResult Save() { return SaveNewBoard(a_, session_, 1000); }
  // The positions of the caller's boards, as the eraser lists them.
  std::vector<int> OwnPositions(const BoardAppState& a) const {
    std::vector<int> positions;
    for (const ListedBoard& b : ListOwnBoardRecords(a)) positions.push_back(b.position);
    return positions;
  }
  // Erases the board at a position as the eraser does, with the record as it is there now.
  bool Erase(int position) { return EraseOwnBoard(a_, session_, position, At(position)); }
  // Boards 1..n, owners from the list in turn, line 1 naming the board.
  void PutBoards(int n, const std::vector<std::string>& owners) const {
    std::string bytes;
    // Owners repeat by remainder, so five boards with {"Ann", "Bob"} belong to Ann, Bob, Ann, Bob,
    // Ann. The list must not be empty, as the remainder would divide by zero.
    for (int i = 1; i <= n; ++i) bytes += Board(i, owners[(i - 1) % owners.size()], "text " + Num(i));
    Put("TACKWALL.DAT", bytes);
  }

  test::TempDir dir_;  // also the current directory
  // Dates are month, day, year: records saved under this clock carry "03-07-2026".
  pf::FakeClock clock_{pf::Date{3, 7, 2026}, pf::TimeOfDay{21, 30, 0}};
  // Must stay declared before session_, because members are built in declaration order and
  // session_ is constructed from machine_.
  pf::Machine machine_;
  DoorSession session_;
  BoardAppState a_;
};

// ---- record layouts ----

TEST(StoreRecordTest, BoardRecordIsByteExact) {
  BoardRecord r{"7", "Alice Smith", {"Hello, wall!", "", "  indented", "", "", "", "last"}};
  std::string expected = "7  Alice Smith                   Hello, wall!" + Blanks(38) + Blanks(50) + "  indented" +
                         Blanks(40) + Blanks(150) + "last" + Blanks(46);
  ASSERT_EQ(expected.size(), 383u);
  EXPECT_EQ(EncodeBoardRecord(r), expected);
  BoardRecord back = DecodeBoardRecord(expected);
  // Decoding does not trim: each field comes back at its full width with its blanks, which is why
  // later tests expect padded owners and lines.
  EXPECT_EQ(back.Number, "7  ");
  EXPECT_EQ(back.Owner, "Alice Smith" + Blanks(19));
  EXPECT_EQ(back.Lines[2], "  indented" + Blanks(40));
  EXPECT_EQ(back.Lines[6], "last" + Blanks(46));
}

TEST(StoreRecordTest, LongFieldsAreCutToTheirWidth) {
  BoardRecord r{"1234", std::string(35, 'N'), {std::string(60, 'x')}};
  std::string bytes = EncodeBoardRecord(r);
  EXPECT_EQ(bytes.substr(0, 83), "123" + std::string(30, 'N') + std::string(50, 'x'));
  EXPECT_EQ(bytes.size(), 383u);
  EXPECT_EQ(EncodeBoardRecord(BoardRecord{}), Blanks(383));  // the deleted mark
}

TEST(StoreRecordTest, CallerRecordIsByteExact) {
  CallerRecord r{"Bob Jones", "12", "03-07-2026", "3"};
  // The date fills its ten characters, so the own-board count "3" follows the year directly.
  std::string expected = "Bob Jones                     12 03-07-20263  ";
  ASSERT_EQ(expected.size(), 46u);
  EXPECT_EQ(EncodeCallerRecord(r), expected);
  CallerRecord back = DecodeCallerRecord(expected);
  EXPECT_EQ(back.Name, "Bob Jones" + Blanks(21));
  EXPECT_EQ(back.LastRead, "12 ");
  EXPECT_EQ(back.Date, "03-07-2026");
  EXPECT_EQ(back.OwnBoards, "3  ");
}

TEST(StoreRecordTest, NameKeyComparesTheStoredWidth) {
  EXPECT_EQ(NameKey("  bob jones "), "BOB JONES");
  std::string long_name = "Bartholomew Fitzgerald-Ormsby the Third";
  // The 30th character is the blank after "Ormsby", so the cut leaves a trailing blank and the
  // trim brings the key down to 29 characters.
  EXPECT_EQ(NameKey(long_name), "BARTHOLOMEW FITZGERALD-ORMSBY");  // 30 characters, then trimmed
  // The full name and its stored form must give the same key, or a caller with a long name would
  // not be found again on the next visit.
  EXPECT_EQ(NameKey(long_name), NameKey(PadRight(long_name, 30)));
  EXPECT_EQ(NameKey("     "), "");
}

// ---- counting and appending ----

TEST_F(StoreTest, MissingBoardFileCountsZeroAndIsCreatedEmpty) {
  // A wrong value to begin with, so that the 0 below can only come from the count.
  a_.BoardCount = 5;
  CountBoards(a_);
  EXPECT_EQ(a_.BoardCount, 0);
  EXPECT_TRUE(Exists("TACKWALL.DAT"));
  EXPECT_EQ(Bytes("TACKWALL.DAT").size(), 0u);
}

TEST_F(StoreTest, CountIgnoresATrailingPartialRecord) {
  // 2 * 383 + 100 = 866 bytes, which is two whole records and a rest that is not counted.
  Put("TACKWALL.DAT", Board(1, "A") + Board(2, "B") + std::string(100, 'z'));
  CountBoards(a_);
  EXPECT_EQ(a_.BoardCount, 2);
}

// A file of more records than a 16-bit count holds (garbage, or a wall far
// past 999 boards) counts as the most the count takes, never as a negative
// number, and a new caller on a caller file that long is still added at its
// end.
TEST_F(StoreTest, CountsBeyondSixteenBitsSaturate) {
  // 32767 is the largest 16-bit count and 32768 the first past it. Merely cut to 16 bits, 40000
  // would turn into -25536 and 70000 into 4464, wrong without even being negative.
  for (int records : {32767, 32768, 40000, 70000}) {
    SCOPED_TRACE(records);
    Put("TACKWALL.DAT", "");
    // Resizing an empty file fills it with zero bytes, so no record here has a real number or
    // owner: the count comes from the size alone.
    std::filesystem::resize_file(a_.BoardFilePath, static_cast<uintmax_t>(records) * 383);
    CountBoards(a_);
    EXPECT_EQ(a_.BoardCount, 32767);
  }
  Put("PLAYERS.DAT", "");
  std::filesystem::resize_file(a_.CallerFilePath, 40000u * 46);
  session_.caller.UserName = "Newcomer";
  FindCaller(a_, session_);
  // The new caller's place would be 40001, which the 16-bit field cannot hold.
  EXPECT_EQ(a_.CallerRecordNumber, 32767);
  // The saturated number must not be used as the place to write: record 32767 lies inside the
  // file, and the save would overwrite it instead of adding record 40001.
  SaveCaller(a_, session_);
  EXPECT_EQ(Bytes("PLAYERS.DAT").size(), 40001u * 46);
  EXPECT_EQ(Bytes("PLAYERS.DAT").substr(40000u * 46, 8), "Newcomer");
  EXPECT_EQ(a_.CallerRecordNumber, 32767);
}

TEST_F(StoreTest, FirstBoardOnAnEmptyWallIsNumberOne) {
  a_.CallerBoardName = "Alice Smith";
  a_.BoardLines = {"Hello, wall!", "", "", "", "", "", "bye"};
  EXPECT_EQ(Save(), AppendResult::kSaved);
  // The save itself sets BoardCount; no CountBoards call comes between.
  EXPECT_EQ(a_.BoardCount, 1);
  EXPECT_EQ(Bytes("TACKWALL.DAT"),
            "1  Alice Smith" + Blanks(19) + "Hello, wall!" + Blanks(38) + Blanks(250) + "bye" + Blanks(47));
}

TEST_F(StoreTest, NewBoardTakesItsNumberFromTheFileNotFromAStaleCount) {
  PutBoards(3, {"Other"});
  a_.BoardCount = 1;  // counted before another node added two boards
  a_.CallerBoardName = "Alice";
  a_.BoardLines = {"mine"};
  EXPECT_EQ(Save(), AppendResult::kSaved);
  // Three records in the file make the new one number 4. Going by the stale count of 1 would have
  // given number 2 and overwritten another caller's board.
  EXPECT_EQ(a_.BoardCount, 4);
  EXPECT_EQ(Bytes("TACKWALL.DAT").substr(3 * 383), Board(4, "Alice", "mine"));
}

TEST_F(StoreTest, AppendOverwritesATrailingPartialRecord) {
  // The file is 387 bytes long. The new record has to start at 383, the end of the last whole
  // record; added after the junk at 387, it would be out of step with the record grid.
  Put("TACKWALL.DAT", Board(1, "A") + "junk");
  a_.CallerBoardName = "B";
  Save();
  EXPECT_EQ(Bytes("TACKWALL.DAT"), Board(1, "A") + Board(2, "B"));
}

TEST_F(StoreTest, TheWallHoldsAtMost999Boards) {
  PutBoards(998, {"Other"});
  a_.CallerBoardName = "Alice";
  ASSERT_EQ(Save(), AppendResult::kSaved);
  EXPECT_EQ(a_.BoardCount, 999);
  // 999 fills the three-character number field, so the owner follows without a blank. A fourth
  // digit would have no room, hence the limit.
  EXPECT_EQ(Bytes("TACKWALL.DAT").substr(998 * 383, 33), "999Alice" + Blanks(25));

  const std::string before = Bytes("TACKWALL.DAT");
  // A value the file could not give, to show that a refused save leaves the count in the state
  // alone as well as the file.
  a_.BoardCount = 7;
  EXPECT_EQ(Save(), AppendResult::kWallFull);
  EXPECT_EQ(a_.BoardCount, 7);
  EXPECT_EQ(Bytes("TACKWALL.DAT"), before);
}

// ---- the caller file ----

struct FindCase {
  const char* user;
  const char* stored;  // the name field of record 2
  bool found;
};

// Joins the store fixture with a FindCase parameter, so every name pair below runs as a test of
// its own on a fresh directory.
class FindCallerMatchTest : public StoreTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindCallerMatchTest, MatchesOnTrimmedUpperCaseFirst30) {
  const FindCase& c = GetParam();
  // The pair under test is record 2, behind a record that matches none of the names: a match must
  // report 2, and a miss must report 3, the place after the last record.
  Put("PLAYERS.DAT", Caller("Someone Else", "4", "01-01-2026", "1") + Caller(c.stored, "17", "02-02-2026", "6"));
  session_.caller.UserName = c.user;
  a_.OwnBoardCount = 0;
  FindCaller(a_, session_);
  if (c.found) {
    EXPECT_EQ(a_.CallerRecordNumber, 2);
    // On a match the state takes the stored spelling, padded to 30, in place of the session's.
    // LastReadText keeps its padding too, while the own-board count is turned into a number.
    EXPECT_EQ(a_.CallerBoardName, PadRight(c.stored, 30));
    EXPECT_EQ(a_.LastReadText, "17 ");
    EXPECT_EQ(a_.OwnBoardCount, 6);
  } else {
    EXPECT_EQ(a_.CallerRecordNumber, 3);
    // A caller not found keeps the name exactly as the session has it, uncut and unpadded, and
    // starts with "0" as last read.
    EXPECT_EQ(a_.CallerBoardName, c.user);
    EXPECT_EQ(a_.LastReadText, "0");
    EXPECT_EQ(a_.OwnBoardCount, 0);
  }
}

// Blanks at either end and case do not matter, but blanks inside a name do. "Bartholomew
// Fitzgerald-Ormsby" has 29 characters: a stored " t" after it loses its t at the 30-character cut
// and matches, while a stored "t" is the 30th character and stays part of the key.
INSTANTIATE_TEST_SUITE_P(
    Names, FindCallerMatchTest,
    ::testing::Values(FindCase{"Bob Jones", "Bob Jones", true}, FindCase{"BOB JONES", "bob jones", true},
                      FindCase{"  Bob Jones  ", "Bob Jones", true}, FindCase{"Bob Jones", "  Bob Jones", true},
                      FindCase{"Bob  Jones", "Bob Jones", false}, FindCase{"Bob Jone", "Bob Jones", false},
                      // Longer than the field: the stored part is the key.
                      FindCase{"Bartholomew Fitzgerald-Ormsby the Third", "Bartholomew Fitzgerald-Ormsby ", true},
                      FindCase{"Bartholomew Fitzgerald-Ormsby", "Bartholomew Fitzgerald-Ormsby t", true},
                      FindCase{"Bartholomew Fitzgerald-Ormsby", "Bartholomew Fitzgerald-Ormsbyt", false}));

TEST_F(StoreTest, FirstMatchingCallerRecordWins) {
  // Both names give the key "ANN". The search runs from the start and stops at the first, so the
  // second record's count of 2 is not used.
  Put("PLAYERS.DAT", Caller("ann", "1", "", "1") + Caller("ANN", "2", "", "2"));
  session_.caller.UserName = "Ann";
  FindCaller(a_, session_);
  EXPECT_EQ(a_.CallerRecordNumber, 1);
  EXPECT_EQ(a_.OwnBoardCount, 1);
}

TEST_F(StoreTest, NewCallerWhoNeverSavesLeavesNoRecord) {
  session_.caller.UserName = "Visitor";
  FindCaller(a_, session_);
  // Finding a new caller only notes where the record would go. Nothing is reserved in the file, so
  // another node may take that place before the save.
  EXPECT_EQ(a_.CallerRecordNumber, 1);
  EXPECT_EQ(Bytes("PLAYERS.DAT").size(), 0u);
}

TEST_F(StoreTest, SaveCallerAppendsANewCallerWithTodaysDate) {
  Put("PLAYERS.DAT", Caller("Someone Else", "4", "01-01-2026", "1"));
  session_.caller.UserName = "Carol King";
  FindCaller(a_, session_);
  // Set after FindCaller, which puts the count to 0 for a new caller.
  a_.OwnBoardCount = 1;
  SaveCaller(a_, session_);
  EXPECT_EQ(Bytes("PLAYERS.DAT"),
            Caller("Someone Else", "4", "01-01-2026", "1") + "Carol King                    0  03-07-20261  ");
  EXPECT_EQ(a_.CallerRecordNumber, 2);
}

TEST_F(StoreTest, SaveCallerRewritesTheCallersOwnRecordInPlace) {
  Put("PLAYERS.DAT", Caller("Ann", "1", "01-01-2026", "1") + Caller("bob jones", "17", "02-02-2026", "6") +
                         Caller("Cy", "3", "01-01-2026", "0"));
  session_.caller.UserName = "Bob Jones";
  FindCaller(a_, session_);
  // The clock moves on between finding and saving, so the date in the record must be the one at
  // the time of the save.
  clock_.Set(pf::Date{12, 31, 2027}, pf::TimeOfDay{23, 59, 0});
  // The blanks are trimmed before the text goes into its three characters; cut as it stands, " 42
  // " would be stored as " 42".
  a_.LastReadText = " 42 ";
  a_.OwnBoardCount = 10;
  SaveCaller(a_, session_);
  // The name stays "bob jones" because FindCaller took the stored spelling into the state, and the
  // records on both sides keep every byte.
  EXPECT_EQ(Bytes("PLAYERS.DAT"), Caller("Ann", "1", "01-01-2026", "1") +
                                      "bob jones                     42 12-31-202710 " +
                                      Caller("Cy", "3", "01-01-2026", "0"));
}

TEST_F(StoreTest, LongNamesAreStoredCutAndFoundAgain) {
  session_.caller.UserName = "Bartholomew Fitzgerald-Ormsby the Third";
  FindCaller(a_, session_);
  a_.OwnBoardCount = 1;
  SaveCaller(a_, session_);
  // The name is cut after the blank at its 30th character, so the "0" of the last-read field
  // follows that single blank.
  EXPECT_EQ(Bytes("PLAYERS.DAT"), "Bartholomew Fitzgerald-Ormsby 0  03-07-20261  ");
  a_.BoardLines = {"long"};
  Save();

  BoardAppState next = a_;  // the next visit
  next.CallerRecordNumber = 0;
  next.OwnBoardCount = 0;
  FindCaller(next, session_);
  EXPECT_EQ(next.CallerRecordNumber, 1);
  EXPECT_EQ(next.OwnBoardCount, 1);
  EXPECT_EQ(OwnPositions(a_), std::vector<int>{1});    // the first visit's full name owns it
  EXPECT_EQ(OwnPositions(next), std::vector<int>{1});  // and so does the stored one
  SaveCaller(next, session_);
  // Still one record: the cut name led back to record 1. Had the keys differed, a second one would
  // have been added and the file would be 92 bytes.
  EXPECT_EQ(Bytes("PLAYERS.DAT").size(), 46u);
}

TEST_F(StoreTest, NewCallersRecordGoesWhereNoOtherNodeHasPutOne) {
  session_.caller.UserName = "Dana";
  FindCaller(a_, session_);
  ASSERT_EQ(a_.CallerRecordNumber, 1);
  // Meanwhile another node's new caller took record 1.
  Put("PLAYERS.DAT", Caller("Eve", "0", "03-07-2026", "1"));
  // The save looks at the file again before it writes. Trusting the number 1 noted earlier would
  // replace Eve's record.
  SaveCaller(a_, session_);
  EXPECT_EQ(Bytes("PLAYERS.DAT"), Caller("Eve", "0", "03-07-2026", "1") + Caller("Dana", "0", "03-07-2026", "0"));
  EXPECT_EQ(a_.CallerRecordNumber, 2);
}

TEST_F(StoreTest, NewCallerAlreadyAddedByAnotherNodeIsNotAddedTwice) {
  session_.caller.UserName = "Dana";
  FindCaller(a_, session_);
  // The same caller on another node saved first, after a third caller.
  Put("PLAYERS.DAT", Caller("Eve", "0", "03-07-2026", "1") + Caller("DANA", "5", "03-07-2026", "1"));
  a_.OwnBoardCount = 2;
  SaveCaller(a_, session_);
  // The record already there under the same key is rewritten with this session's values: "DANA"
  // becomes "Dana", last read goes from 5 to 0 and the count becomes 2.
  EXPECT_EQ(Bytes("PLAYERS.DAT"), Caller("Eve", "0", "03-07-2026", "1") + Caller("Dana", "0", "03-07-2026", "2"));
  EXPECT_EQ(a_.CallerRecordNumber, 2);
}

// ---- the viewer's lookup and the eraser's list ----

TEST_F(StoreTest, LoadBoardFindsTheNumberFieldNotThePosition) {
  // Board 5 is the third record and the second is a deleted one, so a lookup by position would
  // miss it or find the wrong record.
  Put("TACKWALL.DAT", Board(1, "A", "one") + Blanks(383) + Board(5, "Bob Jones", "five", "seventh line"));
  ASSERT_TRUE(LoadBoard(a_, 5));
  EXPECT_EQ(a_.BoardOwner, "Bob Jones" + Blanks(21));
  EXPECT_EQ(a_.BoardLines[0], "five" + Blanks(46));
  EXPECT_EQ(a_.BoardLines[1], Blanks(50));
  EXPECT_EQ(a_.BoardLines[6], "seventh line" + Blanks(38));

  // Marks to show that a failed lookup leaves the board in the state as it was. Number 0 is asked
  // for as well, since the blank number field of a deleted record must not pass for it.
  a_.BoardLines[0] = "kept";
  a_.BoardOwner = "kept too";
  EXPECT_FALSE(LoadBoard(a_, 2));  // position 2 is a deleted record, number 2 nobody's
  EXPECT_FALSE(LoadBoard(a_, 0));
  EXPECT_FALSE(LoadBoard(a_, 6));
  EXPECT_EQ(a_.BoardLines[0], "kept");
  EXPECT_EQ(a_.BoardOwner, "kept too");
}

TEST_F(StoreTest, ListOwnBoardsGivesEveryOneInFileOrder) {
  std::string bytes;
  std::vector<int> expected;
  for (int i = 1; i <= 30; ++i) {
    bool mine = i % 2 == 0;
    // Even numbers are Bob's: 2, 6, 10 and so on with leading blanks, the multiples of 4 in
    // capitals. All have the same key.
    bytes += Board(i, mine ? (i % 4 ? "  bob jones" : "BOB JONES") : "Other", "x");
    if (mine) expected.push_back(i);
  }
  Put("TACKWALL.DAT", bytes + Blanks(383));  // and a deleted record
  a_.CallerBoardName = PadRight("Bob Jones", 30);
  EXPECT_EQ(OwnPositions(a_), expected);  // 15 boards, beyond ten
  a_.CallerBoardName = "Nobody";
  EXPECT_TRUE(OwnPositions(a_).empty());
  // NameKey gives "" both for this name and for a deleted record's blank owner, so comparing keys
  // alone would call them equal.
  a_.CallerBoardName = "";  // a blank name owns no deleted record
  EXPECT_TRUE(OwnPositions(a_).empty());
}

// ---- erasing and compacting ----

TEST_F(StoreTest, EraseFindsTheOwnerWhateverItsCaseAndBlanks) {
  PutBoards(3, {"Ann", "bob", "Cy"});
  a_.CallerBoardName = "BOB ";
  EXPECT_TRUE(Erase(2));
  // Cy's board moves up and gets number 2, but its text still says 3, which shows that the right
  // record was dropped and only the number changed.
  EXPECT_EQ(Bytes("TACKWALL.DAT"), Board(1, "Ann", "text 1") + Board(2, "Cy", "text 3"));
}

TEST_F(StoreTest, EraseRefusesABoardNoLongerTheCallers) {
  std::string bytes = Board(1, "Ann") + Board(2, "Bob") + Board(4, "Bob") + Blanks(383);
  Put("TACKWALL.DAT", bytes);
  a_.CallerBoardName = "Bob";
  struct {
    int position;
    const char* why;
  } cases[] = {{1, "another caller's board"}, {3, "number 4 at position 3"}, {4, "a deleted record"},
               {5, "past the end"},           {0, "before the start"},       {-1, "negative"}};
  for (const auto& c : cases) {
    // The record passed is the one really at that position, so the refusal has to come from the
    // owner, the number or the position and not from a record that differs.
    EXPECT_FALSE(EraseOwnBoard(a_, session_, c.position, At(c.position))) << c.why;
    EXPECT_EQ(Bytes("TACKWALL.DAT"), bytes) << c.why;
  }
  // The refusal comes before any work file is made.
  EXPECT_FALSE(Exists("REORG.DBF"));
}

TEST_F(StoreTest, CompactingRenumbersTheBoardsAfterTheErasedOne) {
  PutBoards(5, {"Ann", "Bob", "Cy", "Dee", "Ed"});
  a_.CallerBoardName = "Bob";
  ASSERT_TRUE(Erase(2));
  EXPECT_EQ(Bytes("TACKWALL.DAT"), Board(1, "Ann", "text 1") + Board(2, "Cy", "text 3") + Board(3, "Dee", "text 4") +
                                       Board(4, "Ed", "text 5"));
  EXPECT_FALSE(Exists("REORG.DBF"));
  CountBoards(a_);
  EXPECT_EQ(a_.BoardCount, 4);
}

TEST_F(StoreTest, CompactingIgnoresALeftoverWorkFile) {
  PutBoards(3, {"Ann"});
  std::string leftover;
  // Eight records, more than the two that remain after the erase, so that stale ones left in the
  // work file would show up behind the new ones.
  for (int i = 1; i <= 8; ++i) leftover += Board(i, "Stale", "from a crash");
  Put("REORG.DBF", leftover);
  a_.CallerBoardName = "Ann";
  ASSERT_TRUE(Erase(3));
  EXPECT_EQ(Bytes("TACKWALL.DAT"), Board(1, "Ann", "text 1") + Board(2, "Ann", "text 2"));
  EXPECT_FALSE(Exists("REORG.DBF"));
}

TEST_F(StoreTest, EraseIdentifiesTheBoardByTheRecordListed) {
  // Bob's list shows 2 and 3; Ann, on another node, erases 1 before Bob
  // answers 2: Bob's old 3 is now number 2, and is not the board he chose.
  Put("TACKWALL.DAT", Board(1, "Ann", "a1") + Board(2, "Bob", "b2") + Board(3, "Bob", "b3"));
  a_.CallerBoardName = "Bob";
  const std::vector<ListedBoard> listed = ListOwnBoardRecords(a_);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].position, 2);
  EXPECT_EQ(listed[0].record, Board(2, "Bob", "b2"));
  // A copy of the state plays the other node: it has its own caller but works on the same files.
  BoardAppState ann = a_;
  ann.CallerBoardName = "Ann";
  ASSERT_TRUE(EraseOwnBoard(ann, session_, 1, At(1)));
  const std::string after = Board(1, "Bob", "b2") + Board(2, "Bob", "b3");
  ASSERT_EQ(Bytes("TACKWALL.DAT"), after);
  // Position 2 now holds a board that is Bob's and numbered 2, so owner, number and position all
  // agree. Only its text, "b3" instead of "b2", tells that it is not the one he chose; that is why
  // the whole record is compared.
  EXPECT_FALSE(EraseOwnBoard(a_, session_, 2, listed[0].record));
  EXPECT_EQ(Bytes("TACKWALL.DAT"), after);
  // A list read again finds the board at its new place.
  ASSERT_TRUE(EraseOwnBoard(a_, session_, 1, At(1)));
  EXPECT_EQ(Bytes("TACKWALL.DAT"), Board(1, "Bob", "b3"));
}

TEST_F(StoreTest, EraseIsOneReplacementOfTheBoardFile) {
  // Cut short at any step, the erase leaves the old file or the new one:
  // never the deleted mark in the board file.
  PutBoards(3, {"Ann", "Bob"});
  const std::string before = Bytes("TACKWALL.DAT");
  a_.CallerBoardName = "Bob";
  // Static, so the lambda below can use it without a capture. It is set to 0 in a statement of its
  // own because a static is initialised only once, even if the test is run repeatedly.
  static int steps;
  steps = 0;
  SetCompactionProbe([](int step) {
    // Throws before the count goes up, so steps ends at 2.
    if (step == 3) throw pf::DosError(pf::dos::kDiskFull, "cut short");  // REORG.DBF created, not written
    ++steps;
  });
  EXPECT_THROW(EraseOwnBoard(a_, session_, 2, At(2)), pf::DosError);
  // The probe outlives the call it was set for. Left in place, it would cut short the second erase
  // below and compactions in later tests.
  SetCompactionProbe(nullptr);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(Bytes("TACKWALL.DAT"), before);
  EXPECT_TRUE(Exists("REORG.DBF"));
  // The next store operation, on any node, removes the leftover work file.
  CountBoards(a_);
  EXPECT_EQ(a_.BoardCount, 3);
  EXPECT_FALSE(Exists("REORG.DBF"));
  ASSERT_TRUE(EraseOwnBoard(a_, session_, 2, At(2)));
  EXPECT_EQ(Bytes("TACKWALL.DAT"), Board(1, "Ann", "text 1") + Board(2, "Ann", "text 3"));
}

TEST_F(StoreTest, SavingCountsTheCallersBoardsOnTheWall) {
  // The limit is held against the boards on the wall, not the recorded count: {10, 3} is refused
  // although 3 is below ten, and {0, 32000} is saved. A save sets the count to the boards on the
  // wall plus one, so {2, -3} ends at 3; a refusal leaves it as it was.
  struct {
    int on_wall;
    int16_t recorded;
    AppendResult result;
    int16_t count_after;
  } cases[] = {{9, 9, AppendResult::kSaved, 10},   {10, 10, AppendResult::kTooMany, 10},
               {10, 3, AppendResult::kTooMany, 3}, {10, -3, AppendResult::kTooMany, -3},
               {2, -3, AppendResult::kSaved, 3},   {0, 32000, AppendResult::kSaved, 1}};
  for (const auto& c : cases) {
    std::string wall = Board(1, "Ann", "not bob's");
    // Ann has number 1, so Bob's boards start at 2. The owner is written " BOB" so that counting
    // has to go by the key and not by the bytes.
    for (int i = 0; i < c.on_wall; ++i) wall += Board(i + 2, " BOB", "bob " + Num(i));
    Put("TACKWALL.DAT", wall);
    Put("PLAYERS.DAT", Caller("Bob", "0", "01-02-1995", Num(c.recorded)));
    a_.CallerBoardName = "Bob";
    // Set by hand in place of a FindCaller call, so that a save rewrites record 1 of the caller
    // file.
    a_.CallerRecordNumber = 1;
    a_.LastReadText = "0";
    a_.OwnBoardCount = c.recorded;
    a_.BoardLines = {"new"};
    EXPECT_EQ(SaveNewBoard(a_, session_, 10), c.result) << c.on_wall << " " << c.recorded;
    EXPECT_EQ(a_.OwnBoardCount, c.count_after) << c.on_wall << " " << c.recorded;
    if (c.result == AppendResult::kSaved) {
      EXPECT_EQ(Bytes("TACKWALL.DAT"), wall + Board(c.on_wall + 2, "Bob", "new"));
      // A successful save also writes the caller's record, with the new count and today's date.
      // After a refusal the old date must still be there, which shows that neither file was
      // written.
      EXPECT_EQ(Bytes("PLAYERS.DAT"), Caller("Bob", "0", "03-07-2026", Num(c.count_after)));
    } else {
      EXPECT_EQ(Bytes("TACKWALL.DAT"), wall);
      EXPECT_EQ(Bytes("PLAYERS.DAT"), Caller("Bob", "0", "01-02-1995", Num(c.recorded)));
    }
  }
}

TEST_F(StoreTest, CompactingDropsEveryDeletedRecordAndAPartialTail) {
  // Deleted marks as an older door left them, compacted by the next erase.
  a_.CallerBoardName = "Cy";
  // Positions 1, 3 and 4 are deleted, and each live board's number equals its position, gaps
  // included; Erase(6) relies on that.
  Put("TACKWALL.DAT", Blanks(383) + Board(2, "Ann", "a") + Blanks(383) + Blanks(383) + Board(5, "Bo", "b") +
                          Board(6, "Cy", "c") + "xyz");
  ASSERT_TRUE(Erase(6));
  // Of six records and a tail, one is erased, three are deleted marks and the tail is dropped. The
  // two left are renumbered from 1 in their old order.
  EXPECT_EQ(Bytes("TACKWALL.DAT"), Board(1, "Ann", "a") + Board(2, "Bo", "b"));
  Put("TACKWALL.DAT", Blanks(383) + Board(2, "Cy", "c"));
  ASSERT_TRUE(Erase(2));
  EXPECT_EQ(Bytes("TACKWALL.DAT").size(), 0u);
}

TEST_F(StoreTest, TheHundredthBoardIsNumber100AndFoundByIt) {
  std::string bytes = Board(1, "Gone");
  for (int i = 2; i <= 102; ++i) bytes += Board(i, "Ann", "text " + Num(i));
  Put("TACKWALL.DAT", bytes);
  a_.CallerBoardName = "gone";
  ASSERT_TRUE(Erase(1));
  std::string after = Bytes("TACKWALL.DAT");
  ASSERT_EQ(after.size(), 101u * 383);
  // Offset 99 * 383 is position 100, where the old board 101 now stands. Its number has grown to
  // fill the field, with no blank before the owner.
  EXPECT_EQ(after.substr(99 * 383), Board(100, "Ann", "text 101") + Board(101, "Ann", "text 102"));
  ASSERT_TRUE(LoadBoard(a_, 100));
  EXPECT_EQ(a_.BoardLines[0], PadRight("text 101", 50));
  ASSERT_TRUE(LoadBoard(a_, 10));
  EXPECT_EQ(a_.BoardLines[0], PadRight("text 11", 50));  // "10" is not read as "100"
}

TEST_F(StoreTest, ACallerWhoErasesCanSaveAgain) {
  a_.CallerBoardName = "Ann";
  // BoardLines is not filled in, so these boards have no text. They still count as boards, since
  // they have a number and an owner.
  for (int i = 0; i < 3; ++i) Save();
  ASSERT_TRUE(Erase(2));
  a_.BoardLines = {"again"};
  ASSERT_EQ(Save(), AppendResult::kSaved);
  EXPECT_EQ(a_.BoardCount, 3);
  EXPECT_EQ(OwnPositions(a_), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Bytes("TACKWALL.DAT").substr(2 * 383), Board(3, "Ann", "again"));
}

TEST_F(StoreTest, StoreFailuresAreDosErrors) {
  // Only the board file is out of reach here: the lock goes by DataPath, which is still good, so
  // the error comes from the board file itself.
  a_.BoardFilePath = a_.DataPath + "NO-SUCH-DIR/TACKWALL.DAT";
  EXPECT_THROW(CountBoards(a_), pf::DosError);
  a_.DataPath += "NO-SUCH-DIR/";  // nowhere to put the lock either
  EXPECT_THROW(OwnPositions(a_), pf::DosError);
}

// ---- SETUP.DAT ----

using SetupTest = StoreTest;

TEST_F(SetupTest, ReadsTheFourLines) {
  struct {
    const char* file;
    const char* data_path;
    const char* show_owner;
  } cases[] = {
      {"  /srv/wall/  \r\nline two, with a comma\r\n3\r\nN\r\n", "/srv/wall/", "N"},
      {"data/\r\n\r\n\r\n\r\nextra lines\r\nare ignored\r\n", "data/", "Y"},
      {"data/\n\n\n  Y  \n", "data/", "Y"},
      {"\r\n\r\n\r\n yes", "", "yes"},
      {"   \r\n\r\n\r\n   \r\n", "", "Y"},
  };
  for (const auto& c : cases) {
    Put("SETUP.DAT", c.file);
    // A new state for each case, so that no value can be left over from the one before.
    BoardAppState s;
    ReadSetup(s);
    EXPECT_EQ(s.DataPath, c.data_path) << c.file;
    EXPECT_EQ(s.ShowOwnerName, c.show_owner) << c.file;
    EXPECT_EQ(s.BoardFilePath, std::string(c.data_path) + "TACKWALL.DAT");
    EXPECT_EQ(s.CallerFilePath, std::string(c.data_path) + "PLAYERS.DAT");
    EXPECT_EQ(s.ReorgFilePath, std::string(c.data_path) + "REORG.DBF");
  }
}

TEST_F(SetupTest, MissingOrShortFileIsADosError) {
  struct {
    const char* file;  // null: no SETUP.DAT
    int error;
  } cases[] = {
      {nullptr, pf::dos::kFileNotFound}, {"", pf::dos::kInputPastEnd}, {"a\r\nb\r\nc\r\n", pf::dos::kInputPastEnd}};
  for (const auto& c : cases) {
    // All cases share one directory, so the file of the case before has to go first; the null case
    // depends on it.
    std::remove("SETUP.DAT");
    if (c.file) Put("SETUP.DAT", c.file);
    BoardAppState s;
    s.DataPath = "unchanged";
    try {
      ReadSetup(s);
      // Without this a ReadSetup that returns quietly would pass, as the check of the error number
      // is only in the handler.
      ADD_FAILURE() << "no error for " << (c.file ? c.file : "a missing file");
    } catch (const pf::DosError& e) {
      EXPECT_EQ(e.number(), c.error);
    }
    EXPECT_EQ(s.DataPath, "unchanged");
  }
}

// A data path naming an existing directory without its separator is that
// directory, said so; where data files by names that begin with it are
// there, they are kept, said so too. Anything else is taken as written.
TEST_F(SetupTest, ADirectoryWithoutItsSeparatorIsThatDirectory) {
  // "~" stands for the directory of each case.
  const std::string setup = "~/SETUP.DAT line 1 ";
  const std::string in_it = " names a directory: the data files are in it (";
  struct Case {
    const char* line1;
    std::vector<const char*> existing;  // files made first
    const char* data_path;
    // The text ReadSetup returns; empty where the path is taken as written and there is nothing to
    // tell.
    std::string note;
  } cases[] = {
      {"wall", {"wall/x"}, "wall/", setup + "\"wall\"" + in_it + "~/wall/TACKWALL.DAT, ...)"},
      {"sub\\wall",
       {"sub/wall/x"},
       "sub\\wall\\",
       setup + "\"sub\\wall\"" + in_it + "~/sub/wall/TACKWALL.DAT (sub\\wall\\TACKWALL.DAT), ...)"},
      {".", {}, "./", setup + "\".\"" + in_it + "~/TACKWALL.DAT, ...)"},
      {"wall",
       {"wall/x", "wallPLAYERS.DAT"},
       "wall",
       setup + "\"wall\" names a directory, but ~/wallPLAYERS.DAT is there: the data files keep names that begin "
               "with it (end line 1 with a separator to use the directory)"},
      {"wall",
       {"wall/x", "wallTACKWALL.LCK"},
       "wall",
       setup + "\"wall\" names a directory, but ~/wallTACKWALL.LCK is there: the data files keep names that begin "
               "with it (end line 1 with a separator to use the directory)"},
      {"wall/", {"wall/x"}, "wall/", ""},
      {"nowhere", {}, "nowhere", ""},
      {"", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line1);
    // The fixture's directory is not used here. Each case needs one of its own, because files such
    // as wallPLAYERS.DAT from one case would change the answer of the next.
    test::TempDir d;  // the current directory for the case
    d.Write("SETUP.DAT", std::string(c.line1) + "\r\n\r\n\r\n\r\n");
    for (const char* f : c.existing) d.Write(f, "");
    BoardAppState s;
    const std::string note = ReadSetup(s);
    std::string want = c.note;
    // The note gives resolved paths, so the directory is resolved too, in case the temporary
    // directory is reached through a link.
    const std::string here = std::filesystem::canonical(d.path()).string();
    // Replaces one "~" per turn until none is left, so it relies on the directory's own path
    // having none. The cases hold several, as in the one that names both SETUP.DAT and the board
    // file.
    for (size_t at; (at = want.find('~')) != std::string::npos;) want.replace(at, 1, here);
    EXPECT_EQ(note, want);
    // The separator added follows the one already in use: "sub\wall" gets a backslash, "wall" and
    // "." a slash.
    EXPECT_EQ(s.DataPath, c.data_path);
    EXPECT_EQ(s.BoardFilePath, std::string(c.data_path) + "TACKWALL.DAT");
    EXPECT_EQ(s.CallerFilePath, std::string(c.data_path) + "PLAYERS.DAT");
    EXPECT_EQ(s.ReorgFilePath, std::string(c.data_path) + "REORG.DBF");
  }
}

TEST_F(SetupTest, EmptyDataPathKeepsTheDataFilesInTheCurrentDirectory) {
  Put("SETUP.DAT", "\r\n\r\n\r\n\r\n");
  BoardAppState s;
  ReadSetup(s);
  s.CallerBoardName = "Ann";
  s.BoardLines = {"here"};
  ASSERT_EQ(SaveNewBoard(s, session_, 10), AppendResult::kSaved);
  EXPECT_EQ(Bytes("TACKWALL.DAT"), Board(1, "Ann", "here"));
  // The lock file follows DataPath like the others, so with an empty path it too is made in the
  // current directory.
  EXPECT_TRUE(Exists("TACKWALL.LCK"));
}

}  // namespace
}  // namespace tw
