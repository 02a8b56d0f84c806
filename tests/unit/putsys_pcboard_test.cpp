// The PCBoard files written back: the caller's record of the user file,
// PCBOARD.SYS and the USERS.SYS header, byte for byte.
#include <gtest/gtest.h>

#include <functional>

#include "door/putsys/putsys.h"
#include "platform/files/files.h"
#include "putsys_common_test.h"

namespace tw::putsys_test {
namespace {

class PutSysPcBoard : public PutSysTest {
 protected:
  // The PCBoard session of the fixtures: the sysop raised the level by one
  // and turned the printer on.
  void SysopChanges() {
    // Has to follow the AsRead function, which sets the level to 110 and the printer to off.
    SessionEnd();
    s.caller.SecurityLevel = 111;
    s.sysop.PrinterOn = true;
  }
  // An empty name leaves USERS.SYS out, for sessions that were read from PCBOARD.SYS. Calling it
  // again puts the files back as the BBS wrote them.
  void PutBbsFiles(const std::string& users_sys_fixture) {
    Put("PCBOARD.SYS", Fixture("bbs/PCBOARD.SYS"));
    Put("PCBUSERS", Fixture("bbs/PCBUSERS"));
    if (!users_sys_fixture.empty()) Put("USERS.SYS", Fixture("bbs/" + users_sys_fixture));
  }
  // Reads a signed 16-bit number, low byte first: FE FF gives -2.
  static int16_t Int16At(const std::string& b, size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
  }
};

// One call has to write both files. They are compared whole, so a byte changed outside the
// intended fields fails the test too.
TEST_F(PutSysPcBoard, PcBoardSysSessionWritesTheUserRecordAndPcBoardSys) {
  PutBbsFiles("");
  AsReadPcBoardSys(s, Path("PCBOARD.SYS"), Path("PCBUSERS"));
  SysopChanges();
  ASSERT_TRUE(WriteDropFileBack(s));
  EXPECT_EQ(Bytes("PCBOARD.SYS"), Fixture("back/PCBOARD.SYS"));
  EXPECT_EQ(Bytes("PCBUSERS"), Fixture("back/PCBUSERS"));
}

// Either header is stored under the name USERS.SYS, and its version alone tells the layouts apart.
// Each pass puts all three files back first, so the second does not start from the output of the
// first.
TEST_F(PutSysPcBoard, UsersSysSessionWritesAllThreeInBothHeaderLayouts) {
  for (const char* header : {"USERS.SYS", "USERS-258.SYS"}) {
    SCOPED_TRACE(header);
    PutBbsFiles(header);
    AsReadUsersSys(s, Path("USERS.SYS"), Path("PCBUSERS"), header);
    SysopChanges();
    ASSERT_TRUE(WriteDropFileBack(s));
    EXPECT_EQ(Bytes("USERS.SYS"), Fixture(std::string("back/") + header));
    // PCBOARD.SYS has an expected file of its own here: this session starts with an empty
    // SysText80, where the one read from PCBOARD.SYS has "  12".
    EXPECT_EQ(Bytes("PCBOARD.SYS"), Fixture("back/PCBOARD-USERS.SYS"));
    EXPECT_EQ(Bytes("PCBUSERS"), Fixture("back/PCBUSERS"));
  }
}

TEST_F(PutSysPcBoard, ByteFieldsTakeZeroToTwoFiftyFiveAndStopOtherwise) {
  // Lies outside 0 to 255, so it cannot be mistaken for an expected byte.
  constexpr int kStops = -1;
  struct Case {
    const char* what;
    std::function<void(DoorSession&)> set;
    // The writer is called directly, so a case exercises one file and not the whole write-back.
    void (*write)(DoorSession&);
    const char* file;
    // For PCBUSERS this counts from the start of the file: the caller's record 2 starts at 400, so
    // 507 is byte 107 of the record and 510 is byte 110.
    size_t offset;  // in the file
    int byte;       // the byte written there, or kStops
  } cases[] = {
      {"security level 256", [](DoorSession& x) { x.caller.SecurityLevel = 256; }, WritePcbUserRecord, "PCBUSERS", 507,
       kStops},
      {"security level -1", [](DoorSession& x) { x.caller.SecurityLevel = -1; }, WritePcbUserRecord, "PCBUSERS", 507,
       kStops},
      {"security level 255", [](DoorSession& x) { x.caller.SecurityLevel = 255; }, WritePcbUserRecord, "PCBUSERS", 507,
       255},
      {"page length 256", [](DoorSession& x) { x.caller.PageLength = 256; }, WritePcbUserRecord, "PCBUSERS", 510,
       kStops},
      {"page length 0", [](DoorSession& x) { x.caller.PageLength = 0; }, WritePcbUserRecord, "PCBUSERS", 510, 0},
      {"header page length 300", [](DoorSession& x) { x.caller.PageLength = 300; }, WriteUsersSysHeader, "USERS.SYS",
       149, kStops},
      {"header page length 255", [](DoorSession& x) { x.caller.PageLength = 255; }, WriteUsersSysHeader, "USERS.SYS",
       149, 255},
      {"header byte 236 256", [](DoorSession& x) { x.pcboard.UsersByte236 = 256; }, WriteUsersSysHeader, "USERS.SYS",
       236, kStops},
      {"header byte 236 0", [](DoorSession& x) { x.pcboard.UsersByte236 = 0; }, WriteUsersSysHeader, "USERS.SYS", 236,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PutBbsFiles("USERS.SYS");
    // Reading afresh puts back the level, page length and byte 236 that the case before may have
    // left out of range.
    AsReadUsersSys(s, Path("USERS.SYS"), Path("PCBUSERS"), "USERS.SYS");
    c.set(s);
    // Taken before the writer runs, to show that a refused value leaves the whole file as it was
    // and not half written.
    std::string before = Bytes(c.file);
    if (c.byte == kStops) {
      try {
        c.write(s);
        // Reached only when the writer did not throw.
        ADD_FAILURE() << "no error";
      } catch (const pf::DosError& e) {
        EXPECT_EQ(e.number(), 5);
      }
      EXPECT_EQ(Bytes(c.file), before);
    } else {
      c.write(s);
      std::string after = Bytes(c.file);
      // The record is replaced in place, so the file may neither grow nor shrink. The assertion
      // also guards the index below.
      ASSERT_EQ(after.size(), before.size());
      // Read as unsigned, since 255 would come out as -1 where char is signed.
      EXPECT_EQ(static_cast<uint8_t>(after[c.offset]), c.byte);
    }
  }
}

// A value too large for its field names, for the sysop, the file whose
// record it was to go into.
TEST_F(PutSysPcBoard, AValueThatDoesNotFitNamesItsFile) {
  const struct {
    const char* what;
    void (*set)(DoorSession&);
    const char* file;
  } cases[] = {
      {"security level", [](DoorSession& x) { x.caller.SecurityLevel = 256; }, "PCBUSERS"},
      {"header byte 236", [](DoorSession& x) { x.pcboard.UsersByte236 = 256; }, "USERS.SYS"},
  };
  // This goes through the whole write-back, which handles several files in one call; the error's
  // subject, a full path, is what tells them apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PutBbsFiles("USERS.SYS");
    AsReadUsersSys(s, Path("USERS.SYS"), Path("PCBUSERS"), "USERS.SYS");
    c.set(s);
    try {
      WriteDropFileBack(s);
      ADD_FAILURE() << "no error";
    } catch (const pf::DosError& e) {
      EXPECT_EQ(e.number(), 5);
      EXPECT_EQ(e.subject(), Path(c.file));
    }
  }
}

// Records count from 1, so 0 has no place in the file. PCBOARD.SYS has to be untouched as well:
// the error comes before that file is written.
TEST_F(PutSysPcBoard, UserRecordNumberBelowOneIsABadRecordNumber) {
  PutBbsFiles("");
  AsReadPcBoardSys(s, Path("PCBOARD.SYS"), Path("PCBUSERS"));
  s.caller.UserRecord = 0;
  try {
    WriteDropFileBack(s);
    ADD_FAILURE() << "no error";
  } catch (const pf::DosError& e) {
    EXPECT_EQ(e.number(), 63);
    EXPECT_EQ(e.subject(), Path("PCBUSERS"));
  }
  EXPECT_EQ(Bytes("PCBUSERS"), Fixture("bbs/PCBUSERS"));
  EXPECT_EQ(Bytes("PCBOARD.SYS"), Fixture("bbs/PCBOARD.SYS"));
}

TEST_F(PutSysPcBoard, UserFileGoneOrShortenedGetsNoRecordMadeUp) {
  struct Case {
    const char* what;
    bool remove;
    // 0 keeps the record number the session was read with.
    int user_record;
    // 53 when the file is missing, 63 when the file is there but the record is not.
    int error;
  } const cases[] = {{"user file gone", true, 0, 53}, {"record past the end", false, 1000, 63}};
  for (const Case& c : cases) {
    PutBbsFiles("");
    AsReadPcBoardSys(s, Path("PCBOARD.SYS"), Path("PCBUSERS"));
    // Record 1000 would start at 999 * 400 = 399600, and writing there would lengthen the file.
    if (c.user_record != 0) s.caller.UserRecord = static_cast<int16_t>(c.user_record);
    if (c.remove) pf::DeleteFile(Path("PCBUSERS"));
    try {
      WriteDropFileBack(s);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const pf::DosError& e) {
      EXPECT_EQ(e.number(), c.error) << c.what;
      EXPECT_EQ(e.subject(), Path("PCBUSERS")) << c.what;
    }
    // A deleted user file must not come back as a new one holding a single record.
    EXPECT_EQ(pf::FileExists(Path("PCBUSERS")), !c.remove) << c.what;
    if (!c.remove) {
      EXPECT_EQ(Bytes("PCBUSERS"), Fixture("bbs/PCBUSERS")) << c.what;
    }
  }
}

// The expected day numbers fit 365 * YY + YY / 4 (whole part), plus the days of the months before,
// plus the day. For 95 that is 34675 + 23 = 34698. A leap year's extra day is thus in from January
// on, and the month table stays the same. Blank or empty text gives 0.
TEST_F(PutSysPcBoard, DatesTurnedBackAndCountedInDays) {
  EXPECT_EQ(YymmddFromDate("05-17-96"), "960517");
  EXPECT_EQ(YymmddFromDate("12-31-95"), "951231");
  struct Case {
    const char* yymmdd;
    int32_t day;
  } cases[] = {
      {"000101", 1},
      {"951231", 34698 + 31 + 334},  // the days before 1995 plus 31 plus 334
      {"960301", 35064 + 1 + 59},    // no leap day within the year
      {"991231", 36524},
      {"961301", 35064 + 1},  // a month past 12 adds nothing
      {"", 0},
      {"      ", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DayNumberOfYymmdd(c.yymmdd), c.day) << c.yymmdd;
}

TEST_F(PutSysPcBoard, UsersSysHeaderTimeDayNumberAndMinutesUsedToday) {
  PutBbsFiles("USERS.SYS");
  AsReadUsersSys(s, Path("USERS.SYS"), Path("PCBUSERS"), "USERS.SYS");
  // Five minutes past midnight shows the leading zeros, and the 59 seconds show that the time is
  // cut and not rounded up.
  clock.SetTime({0, 5, 59});
  s.caller.ExpirationDate = "951231";
  s.caller.DailyMinutesUsed = 3;
  s.supervision.TimeAdjust = -5;
  WriteUsersSysHeader(s);
  std::string b = Bytes("USERS.SYS");
  EXPECT_EQ(b.substr(134, 6), "00:05 ");
  // 35063 is more than a signed 16-bit field holds, so the same bits read back as 35063 - 65536 =
  // -30473.
  EXPECT_EQ(Int16At(b, 222), static_cast<int16_t>(35063));
  // 3 minutes used today plus the adjustment of -5.
  EXPECT_EQ(Int16At(b, 220), -2);
  EXPECT_EQ(b[39], 1);
}

// Minutes used today and the sysop's adjustment past what 16 bits hold:
// the field's bound, never the sum's low 16 bits.
TEST_F(PutSysPcBoard, UsersSysMinutesUsedTodayStopAtTheFieldsBounds) {
  // 100 + 32767 = 32867 would wrap to -32669, and -100 - 32768 would wrap to 32668; both stop at
  // the bound instead. 30 - 40 = -10 fits and is written as it is.
  const struct {
    int16_t used, adjust, written;
  } cases[] = {{100, INT16_MAX, INT16_MAX}, {-100, INT16_MIN, INT16_MIN}, {30, -40, -10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adjust);
    PutBbsFiles("USERS.SYS");
    AsReadUsersSys(s, Path("USERS.SYS"), Path("PCBUSERS"), "USERS.SYS");
    s.caller.DailyMinutesUsed = c.used;
    s.supervision.TimeAdjust = c.adjust;
    WriteUsersSysHeader(s);
    EXPECT_EQ(Int16At(Bytes("USERS.SYS"), 220), c.written);
  }
}

// No file is put and no raw record is read, so the writer starts from nothing and still has to
// produce the full 128 bytes.
TEST_F(PutSysPcBoard, PcBoardSysFlagsAndNumbersFromAnEmptyBuffer) {
  s.format = tw::DropFormat::kPcBoardSys;
  s.DropPath = Path("PCBOARD.SYS");
  s.sysop.LocalDisplay = false;
  s.sysop.PrinterOn = true;
  s.sysop.PageBell = true;  // any nonzero value is a set flag
  s.sysop.CallerAlarm = false;
  s.sysop.SysopNext = "X";
  s.term.GraphicsText = "N";
  s.pcboard.SysFlag12 = "";
  s.supervision.MinutesUsed = 22;
  s.pcboard.SysBytes63 = 70000 * 1024 + 1023;  // whole kilobytes, low 16 bits
  s.pcboard.SysText80 = " AB ";
  s.supervision.TimeLeft = -2;
  WritePcBoardSys(s);
  std::string b = Bytes("PCBOARD.SYS");
  ASSERT_EQ(b.size(), 128u);
  // The four flags take two characters each, " 0" or "-1", in the order display, printer, page
  // bell, alarm. X and N follow with the two unwritten bytes between them, and the empty SysFlag12
  // becomes a blank.
  EXPECT_EQ(b.substr(0, 13), std::string(" 0-1-1 0X\0\0N ", 13));  // 9-10 are not written
  EXPECT_EQ(Int16At(b, 54), 22);
  // 70000 whole kilobytes do not fit 16 bits; 70000 - 65536 = 4464 remains.
  EXPECT_EQ(Int16At(b, 63), 70000 - 65536);
  // The text is trimmed first and then filled with blanks to four characters.
  EXPECT_EQ(b.substr(80, 4), "AB  ");
  EXPECT_EQ(Int16At(b, 109), -2);
  // Bytes 13 to 53 stay zero, up to the minutes used at 54.
  EXPECT_EQ(b.substr(13, 41), std::string(41, '\0'));
}

}  // namespace
}  // namespace tw::putsys_test
