// A missing drop file: the local screen, the wait and error 53 with each
// reader's location number.
#include <gtest/gtest.h>

#include <string>

#include "door/getsys/getsys.h"
#include "getsys_fixture.h"
#include "platform/console/screen.h"
#include "platform/files/files.h"
#include "support/fakes.h"

namespace {

struct ReaderRow {
  const char* name;
  void (*reader)(tw::DoorSession&);
  int kind;
  int location;
};

const ReaderRow kReaders[] = {
    {"DOOR.SYS", tw::ReadDoorSys, 3, 30},         {"CALLINFO.BBS", tw::ReadCallInfoBbs, 4, 20},
    {"USERINFO.DAT", tw::ReadUserInfoDat, 8, 75}, {"DORINFO1.DEF", tw::ReadDorInfoDef, 6, 40},
    {"SFDOORS.DAT", tw::ReadSfDoorsDat, 7, 120},  {"GTUSER.BBS", tw::ReadGtUserBbs, 9, 45},
    {"TRIBBS.SYS", tw::ReadTriBbsSys, 10, 73},    {"PCBOARD.SYS", tw::ReadPcBoardSys, 1, 50},
    {"DOOR32.SYS", tw::ReadDoor32Sys, 11, 32},
};

class MissingDropTest : public getsys_test::ReaderTest {};

TEST_F(MissingDropTest, EveryReaderShowsTheErrorAndStopsWith53AtItsLocation) {
  const std::string message = "Error reading System File!!";
  for (const ReaderRow& r : kReaders) {
    pf::FakeClock c(pf::Date{5, 17, 1996}, pf::TimeOfDay{14, 5, 9});
    pf::Machine mm;
    mm.clock = &c;
    mm.screen.Write("left over from before");
    tw::DoorSession x(mm);
    x.DropPath = Scratch() + "/" + r.name;
    try {
      r.reader(x);
      ADD_FAILURE() << r.name << ": returned";
    } catch (const pf::DosError& e) {
      EXPECT_EQ(e.number(), pf::dos::kFileNotFound) << r.name;
      EXPECT_EQ(e.location(), r.location) << r.name;
    }
    EXPECT_EQ(static_cast<int>(x.format), r.kind) << r.name;
    EXPECT_EQ(mm.screen.RowText(1), std::string(80, ' ')) << r.name << ": screen not cleared";
    EXPECT_EQ(mm.screen.RowText(19), std::string(19, ' ') + message + std::string(80 - 19 - message.size(), ' '))
        << r.name;
    for (int col = 20; col < 20 + static_cast<int>(message.size()); ++col)
      EXPECT_EQ(mm.screen.At(19, col).attr, pf::PackAttribute(12, 0)) << r.name << " column " << col;
    EXPECT_EQ(mm.screen.BellCount(), 1) << r.name;
    EXPECT_EQ(c.BlockedMs(), pf::TicksToMs(3 * 18)) << r.name << ": the 3-second wait";
  }
}

TEST_F(MissingDropTest, ALocalKeyEndsTheWait) {
  auto console = std::make_unique<pf::FakeConsole>(clock);
  console->Type("x");
  m.console = std::move(console);
  s->DropPath = Scratch() + "/DOOR.SYS";
  EXPECT_THROW(tw::ReadDoorSys(*s), pf::DosError);
  EXPECT_EQ(clock.BlockedMs(), 0);
}

TEST_F(MissingDropTest, AnExistingFileReturnsWithoutTouchingTheScreen) {
  const std::string path = Write("DOOR.SYS", "COM1\r\n");
  m.screen.Write("kept");
  tw::DropFileExists(*s, path, 30);
  EXPECT_EQ(m.screen.RowText(1).substr(0, 4), "kept");
  EXPECT_EQ(m.screen.BellCount(), 0);
}

}  // namespace
