// The text drop files written back: byte for byte against the fixtures, and
// the rules whose outcome depends on the session's values.
#include <gtest/gtest.h>

#include <functional>

#include "door/putsys/putsys.h"
#include "putsys_common_test.h"

namespace tw::putsys_test {
namespace {

using PutSysText = PutSysTest;

// One row of the table below: the function that sets up the session as read, and the writer that
// belongs to it.
struct TextFormat {
  const char* file;
  std::function<void(DoorSession&, const std::string&)> as_read;
  std::function<void(DoorSession&)> write;
};

// The file name serves three times: for the bbs/ fixture, for the back/ fixture and for the file
// in the scratch directory. A new format needs a row and both fixtures.
const TextFormat kFormats[] = {
    {"DOOR.SYS", AsReadDoorSys, WriteDoorSys},
    {"CALLINFO.BBS", AsReadCallInfoBbs, WriteCallInfoBbs},
    {"USERINFO.DAT", AsReadUserInfoDat, WriteUserInfoDat},
    {"DORINFO1.DEF", AsReadDorInfoDef, WriteDorInfoDef},
    {"SFDOORS.DAT", AsReadSfDoorsDat, WriteSfDoorsDat},
    {"TRIBBS.SYS", AsReadTriBbsSys, WriteTriBbsSys},
};

// The formats share one session and run in table order, so a field that one format sets and the
// next does not is carried along.
TEST_F(PutSysText, EveryFormatWritesItsFixtureByteForByte) {
  for (const auto& f : kFormats) {
    SCOPED_TRACE(f.file);
    Put(f.file, Fixture(std::string("bbs/") + f.file));
    f.as_read(s, Path(f.file));
    // After as_read, which would otherwise set the minutes left back to the start of the session.
    SessionEnd();
    f.write(s);
    // Comparing by lines first names the line that differs; the comparison of bytes after it
    // settles the rest.
    EXPECT_EQ(Lines(f.file), CrLfLines(Fixture(std::string("back/") + f.file)));
    EXPECT_EQ(Bytes(f.file), Fixture(std::string("back/") + f.file));
  }
}

TEST_F(PutSysText, DoorSysEndsAfterTheLastDirectoryGiven) {
  struct Case {
    const char* main_dir;
    const char* gen_dir;
    size_t lines;
  } cases[] = {{"", "C:\\GEN", 32}, {"", "", 32}, {"C:\\MAIN", "", 33}, {"C:\\MAIN", "C:\\GEN", 52}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.main_dir) + "|" + c.gen_dir);
    AsReadDoorSys(s, Path("DOOR.SYS"));
    s.doorsys.MainDirectory = c.main_dir;
    s.doorsys.GenDirectory = c.gen_dir;
    WriteDoorSys(s);
    auto l = Lines("DOOR.SYS");
    // Stops the test on a wrong count, so the indexes below stay within the vector.
    ASSERT_EQ(l.size(), c.lines);
    EXPECT_EQ(l[31], "01/02/70");
    if (c.lines > 32) {
      EXPECT_EQ(l[32], c.main_dir);
    }
  }
}

TEST_F(PutSysText, DoorSysFlagsAndNumbers) {
  AsReadDoorSys(s, Path("DOOR.SYS"));
  s.sysop.LocalDisplay = false;
  s.sysop.PrinterOn = true;
  s.sysop.PageBell = false;
  s.sysop.CallerAlarm = true;
  s.line.ErrorCorrected = false;
  s.caller.SecurityLevel = 110;  // no sign blank, unlike DORINFOx.DEF
  s.supervision.TimeLeft = -3;
  s.caller.ExitConference = "  4";
  s.pcboard.MessagesLeft = 0;
  WriteDoorSys(s);
  auto l = Lines("DOOR.SYS");
  ASSERT_EQ(l.size(), 52u);
  EXPECT_EQ(l[5] + l[6] + l[7] + l[8], "NYNY");
  EXPECT_EQ(l[37], "N");
  EXPECT_EQ(l[14], "110");
  EXPECT_EQ(l[18], "-3");
  EXPECT_EQ(l[23], "4");
  EXPECT_EQ(l[51], "0");
}

// Seven of the speeds are written as a one-digit code, with "6" standing for itself; 38400 has no
// code and goes out as text.
TEST_F(PutSysText, CallInfoSpeedCodes) {
  struct Case {
    const char* speed;
    const char* code;
  } cases[] = {{"2400", "0"},  {"300", "1"},   {"1200", "2"}, {"9600", "3"},
               {"19200", "4"}, {"LOCAL", "5"}, {"6", "6"},    {"38400", "38400"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    AsReadCallInfoBbs(s, Path("CALLINFO.BBS"));
    s.line.ConnectSpeed = c.speed;
    WriteCallInfoBbs(s);
    auto l = Lines("CALLINFO.BBS");
    ASSERT_EQ(l.size(), 36u);
    EXPECT_EQ(l[1], c.code);
    EXPECT_EQ(l[2], "Dunmore, PA");
  }
}

TEST_F(PutSysText, CallInfoReadWithThirtyLinesGoesBackWithThirtySix) {
  AsReadCallInfoBbs(s, Path("CALLINFO.BBS"));
  s.line.PortSpeed = s.callinfo.Line32 = s.callinfo.Line33 = s.callinfo.Line34 = s.callinfo.Line36 = "";
  s.line.NodeNumber = 1;
  WriteCallInfoBbs(s);
  auto l = Lines("CALLINFO.BBS");
  ASSERT_EQ(l.size(), 36u);
  EXPECT_EQ(l[29], "01/02/70");
  EXPECT_EQ(std::vector<std::string>(l.begin() + 30, l.end()), (std::vector<std::string>{"", "", "", "", "1", ""}));
}

// A positive number has a blank where the sign would be, so 110 becomes " 110" while -3 has none.
// Local mode writes COM0 even though the session's port is 2. An empty Line13 leaves the line out,
// making 12 lines and not an empty thirteenth.
TEST_F(PutSysText, DorInfoKeepsTheSignBlankAndWritesLineThirteenOnlyWhenGiven) {
  AsReadDorInfoDef(s, Path("DORINFO1.DEF"));
  s.dorinfo.BbsName = "  TACK BBS ";
  s.dorinfo.Line13 = "";
  s.supervision.TimeLeft = -3;
  s.line.LocalMode = true;
  WriteDorInfoDef(s);
  auto l = Lines("DORINFO1.DEF");
  ASSERT_EQ(l.size(), 12u);
  EXPECT_EQ(l[0], "TACK BBS");
  EXPECT_EQ(l[3], "COM0");
  EXPECT_EQ(l[10], " 110");
  EXPECT_EQ(l[11], "-3");
}

TEST_F(PutSysText, SfDoorsLocalSpeedErrorCorrectionAndLastLine) {
  AsReadSfDoorsDat(s, Path("SFDOORS.DAT"));
  s.line.ConnectSpeed = "LOCAL";
  s.line.ErrorCorrected = false;
  s.dorinfo.Line13 = "";
  WriteSfDoorsDat(s);
  auto l = Lines("SFDOORS.DAT");
  ASSERT_EQ(l.size(), 32u);
  EXPECT_EQ(l[4], "0");
  EXPECT_EQ(l[15], "30");
  EXPECT_EQ(l[20], "FALSE");
  EXPECT_EQ(l[31], "Dunmore, PA");
}

// Both speeds are LOCAL here, so both lines become 0; the next test covers the mixed cases.
TEST_F(PutSysText, TriBbsLocalSpeedsAndFlags) {
  AsReadTriBbsSys(s, Path("TRIBBS.SYS"));
  s.line.ConnectSpeed = s.line.PortSpeed = "LOCAL";
  s.term.AnsiDetected = false;
  s.line.ErrorCorrected = false;
  WriteTriBbsSys(s);
  auto l = Lines("TRIBBS.SYS");
  ASSERT_EQ(l.size(), 18u);
  EXPECT_EQ(l[5], "N");
  EXPECT_EQ(l[12], "0");
  EXPECT_EQ(l[13], "0");
  EXPECT_EQ(l[15], "N");
}

// Line 14's "0" reads back as the connect speed: a port speed of LOCAL
// beside a connect speed of its own goes back as it stands.
TEST_F(PutSysText, TriBbsPortSpeedZeroOnlyWhereItReadsBackTheSame) {
  const struct {
    const char *connect, *port, *line13, *line14;
  } rows[] = {{"LOCAL", "LOCAL", "0", "0"},
              {"19200", "19200", "19200", "19200"},
              {"19200", "LOCAL", "19200", "LOCAL"},
              {"LOCAL", "38400", "0", "38400"}};
  for (const auto& r : rows) {
    AsReadTriBbsSys(s, Path("TRIBBS.SYS"));
    s.line.ConnectSpeed = r.connect;
    s.line.PortSpeed = r.port;
    WriteTriBbsSys(s);
    auto l = Lines("TRIBBS.SYS");
    ASSERT_EQ(l.size(), 18u);
    EXPECT_EQ(l[12], r.line13) << r.connect << " " << r.port;
    EXPECT_EQ(l[13], r.line14) << r.connect << " " << r.port;
  }
}

// The scan date is the last of the 19 lines, and the blanks on both sides of it are dropped.
TEST_F(PutSysText, UserInfoTrimsTheLastScanDate) {
  AsReadUserInfoDat(s, Path("USERINFO.DAT"));
  s.caller.LastScanDate = "  05/16/96 ";
  s.line.ErrorCorrected = false;
  WriteUserInfoDat(s);
  auto l = Lines("USERINFO.DAT");
  ASSERT_EQ(l.size(), 19u);
  EXPECT_EQ(l[4], "N");
  EXPECT_EQ(l[18], "05/16/96");
}

}  // namespace
}  // namespace tw::putsys_test
