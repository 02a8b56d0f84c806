// PCBOARD.SYS, USERS.SYS, PCBOARD.DAT and the PCBoard user file, built byte
// by byte in a scratch directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "door/end.h"
#include "door/getsys/getsys.h"
#include "door/putsys/putsys.h"
#include "getsys_fixture.h"
#include "platform/files/files.h"

namespace {

using getsys_test::Expect;
using getsys_test::ExpectFields;

// A binary record under construction.
struct Rec {
  // The bytes themselves. The constructor sets the full record length with one fill character, so
  // a field that a builder leaves alone reads as blanks or NULs, depending on the format being
  // built.
  std::string b;
  Rec(size_t n, char fill) : b(n, fill) {}
  // Overwrites in place and returns the record so that calls can be chained. The value has to fit:
  // replace() running over the end would lengthen the record, and an offset beyond the end throws.
  // A plain literal stops at its first NUL, so bytes holding NULs must come in as a std::string
  // with a length.
  Rec& Put(size_t off, std::string_view v) {
    b.replace(off, v.size(), v);
    return *this;
  }
  // Writes a fixed-width field. resize() fills a short value with the pad character and cuts a
  // long one, so neighbouring fields stay untouched: "JOHN" in width 15 becomes four letters and
  // eleven blanks.
  Rec& Pad(size_t off, std::string_view v, size_t width, char pad = ' ') {
    std::string f(v);
    f.resize(width, pad);
    return Put(off, f);
  }
  // Stores the low byte first. 830 is 0x033E and goes in as 3E 03; -2 goes in as FE FF, which is
  // how the negative counts below are made.
  Rec& I16(size_t off, int v) {
    b[off] = static_cast<char>(v & 0xFF);
    b[off + 1] = static_cast<char>((v >> 8) & 0xFF);
    return *this;
  }
  // Four bytes, low byte first. 70000 is 0x00011170 and is stored as 70 11 01 00.
  Rec& I32(size_t off, int64_t v) {
    for (int i = 0; i < 4; ++i) b[off + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  // One binary byte, not a digit: Byte(111, 3) stores the value 3, while Put(111, "3") would store
  // 51. Values above 127, such as 200, have to come back from the reader as unsigned.
  Rec& Byte(size_t off, int v) {
    b[off] = static_cast<char>(v);
    return *this;
  }
};

// The 128-byte PCBOARD.SYS that the tests start from and then change one field at a time. Its
// record number at offset 23 is 2, which has to match the place of JOHN SMITH in the user file
// that Lay writes. The logon time is there twice, as 830 minutes at 52 and as the text 13:50 at 56
// (13 * 60 + 50 = 830).
Rec PcbSys() {
  Rec r(128, ' ');
  r.Put(0, "-1").Put(2, " 0").Put(4, "-1").Put(6, " 0").Put(8, " ").Put(9, "-1").Put(11, "Y").Put(12, "Q");
  r.Pad(13, "38400", 5).Pad(18, "19200", 5).I16(23, 2).Pad(25, "JOHN", 15).Pad(40, "SECRET", 12);
  r.I16(52, 830).I16(54, 15).Put(56, "13:50").I16(61, 7).I16(63, 40).Put(65, "2").Put(80, "AB  ");
  r.Pad(84, "JOHN SMITH", 25).I16(109, 60).Byte(111, 3).Put(125, "1");
  return r;
}

// One 400-byte record of the user file; record n starts at (n - 1) * 400. Several values differ on
// purpose from those in UsersSysHeader (SPRINGFIELD against THERE, 42 calls against 7), so a test
// can tell which file a session field came from.
Rec UserRecord(std::string_view name) {
  Rec u(400, ' ');
  u.Pad(0, name, 25).Pad(25, "SPRINGFIELD", 24).Pad(61, "217-555-0102", 13).Pad(74, "217-555-0101", 13);
  u.Put(87, "960517").Put(98, "N").Put(99, "Z").Put(101, "960510").Byte(107, 110).I16(108, 42).Byte(110, 24);
  u.I16(111, 5).I16(113, -2).Pad(123, "A comment", 30).I16(183, 20).Put(185, "991231");
  return u;
}

// The length must be at least 258, because the last write puts four bytes at 254 to 257. Versions
// from 1500 on have 27 more bytes, an alias switch at 258 and the alias at 259, and a test that
// needs these puts them in itself.
Rec UsersSysHeader(int version, size_t length) {
  Rec h(length, '\0');
  h.I16(0, version).Pad(40, "JANE DOE", 26, '\0').Pad(66, "THERE", 25, '\0').Pad(91, "PW", 13, '\0');
  h.Pad(104, "555-0102", 14).Pad(118, "555-0101", 14).Byte(140, 1).Put(141, "G").I16(145, 120).I16(147, 7);
  h.Byte(149, 23).I16(150, -3).I16(152, 4).I32(154, 123456789).Pad(158, "HELLO", 31, '\0').I16(220, 25);
  h.I16(226, 9).I32(228, -2).I32(232, 70000).Byte(236, 200).I32(250, 1).I32(254, 99999);
  return h;
}

class PcBoardTest : public getsys_test::ReaderTest {
 protected:
  // PCBOARD.DAT (line 29 names the user file DOS-style: backslash, lower
  // case, trailing blanks), a user file of two records, and PCBOARD.SYS.
  void Lay(const std::string& pcb_sys, const std::string& line78 = "-1", int records = 2) {
    std::vector<std::string> dat(119, "x");
    dat[28] = Scratch() + "\\pcbusers   ";
    dat[29] = "LINE30 ";
    dat[77] = line78;
    Write("PCBOARD.DAT", CrLf(dat));
    std::string users;
    // Record 1 is SYSOP and the later ones are JOHN SMITH, so a test that reads the wrong record
    // gets the wrong name. With records = 2 the file is 800 bytes long.
    for (int k = 1; k <= records; ++k) users += UserRecord(k == 1 ? "SYSOP" : "JOHN SMITH").b;
    Write("PCBUSERS", users);
    Write("PCBOARD.SYS", pcb_sys);
  }
  // Runs f and hands back the DosError it throws, so that the caller can check both number and
  // location. If f returns normally, the failure is recorded and error number 0 comes back, which
  // fails the caller's number check as well. Another exception type, such as SessionEnd, is not
  // caught here and goes on to the test framework.
  template <class F>
  pf::DosError Fails(F&& f) {
    try {
      f();
    } catch (const pf::DosError& e) {
      return e;
    }
    ADD_FAILURE() << "no DosError";
    return pf::DosError(0, "");
  }
};

// The user record's last-call date: six digits are a date (yymmdd, read as
// mm-dd-yy); a field that holds none is kept as it is, so that the
// write-back puts it back unchanged and no round trip adds dashes to it.
TEST_F(PcBoardTest, LastCallDateThatIsNoDateIsKeptAsRead) {
  // The field as it stands in the user record, and the date expected in the session. "96-5-1" is
  // six characters long but not six digits, so it stays as it is.
  const std::pair<const char*, const char*> rows[] = {
      {"960517", "05-17-96"}, {"      ", "      "}, {"9605  ", "9605  "}, {"96-5-1", "96-5-1"}, {"--    ", "--    "}};
  for (const auto& [field, date] : rows) {
    // Laid out afresh for each row, because the write-back at the end of the previous row has
    // changed the files. PCBUSERS is then replaced by one whose second record carries the row's
    // field.
    Lay(PcbSys().b);
    std::string users = UserRecord("SYSOP").b + UserRecord("JOHN SMITH").Put(87, field).b;
    Write("PCBUSERS", users);
    s->DropPath = Scratch() + "/PCBOARD.SYS";
    tw::ReadPcBoardSys(*s);
    ExpectFields(*s, {{"caller.LastCallDate", date}}, field);
    s->format = tw::DropFormat::kPcBoardSys;
    tw::DoorRecomputeTime(*s);
    ASSERT_TRUE(tw::WriteDropFileBack(*s)) << field;
    // Checks the round trip in the file itself: 400 skips record 1 and 87 is the date field inside
    // record 2. For the first row this means that 05-17-96 in the session has to go back as
    // 960517.
    EXPECT_EQ(pf::ReadFileBytes(Scratch() + "/PCBUSERS").substr(400 + 87, 6), field) << field;
  }
}

TEST_F(PcBoardTest, PcBoardSysWithUserRecord) {
  // Kept so that the raw copies in the session can be compared with what was written.
  const Rec sys = PcbSys();
  Lay(sys.b);
  s->DropPath = Scratch() + "/PCBOARD.SYS";
  tw::ReadPcBoardSys(*s);
  // The two-character flags count as true for "-1" and false for " 0". The word at 63 holds 40 and
  // is reported as 40 * 1024 = 40960. The user file's path loses its trailing blanks but keeps its
  // backslash and lower case, although the file on disk is named PCBUSERS.
  ExpectFields(*s,
               {{"format", "1"},
                {"sysop.LocalDisplay", "true"},
                {"sysop.PrinterOn", "false"},
                {"sysop.PageBell", "true"},
                {"sysop.CallerAlarm", "false"},
                {"sysop.SysopNext", "X"},
                {"line.ErrorCorrected", "true"},
                {"term.GraphicsText", "Y"},
                {"term.Graphics", "true"},
                {"pcboard.SysFlag12", "Q"},
                {"line.PortSpeed", "38400"},
                {"line.ConnectSpeed", "19200"},
                {"caller.UserRecord", "2"},
                {"caller.IsSysop", "false"},
                {"caller.FirstName", "JOHN"},
                {"caller.Password", "SECRET"},
                {"supervision.LogonMinute", "830"},
                {"supervision.MinutesUsed", "15"},
                {"supervision.LogonTime", "13:50"},
                {"sfdoors.Line14", "7"},
                {"pcboard.SysBytes63", "40960"},
                {"caller.ExitConference", "2"},
                {"pcboard.SysText80", "AB  "},
                {"caller.UserName", "JOHN SMITH"},
                {"supervision.MinutesLeft", "60"},
                {"line.NodeNumber", "3"},
                {"line.ComPort", "1"},
                {"pcboard.PcbDatPath", Scratch() + "/PCBOARD.DAT"},
                {"pcboard.PcbUsersPath", Scratch() + "\\pcbusers"},
                {"pcboard.DatLine30", "LINE30 "},
                // From the user record.
                {"caller.City", "SPRINGFIELD"},
                {"caller.DataPhone", "217-555-0102"},
                {"caller.VoicePhone", "217-555-0101"},
                {"caller.LastCallDate", "05-17-96"},
                {"caller.ExpertMode", "N"},
                {"caller.Protocol", "Z"},
                {"caller.LastScanDate", "960510"},
                {"caller.SecurityLevel", "110"},
                {"caller.TimesOn", "42"},
                {"caller.PageLength", "24"},
                {"caller.Uploads", "5"},
                {"caller.Downloads", "-2"},
                {"caller.Comment", "A comment                     "},
                {"caller.DailyMinutesUsed", "20"},
                {"caller.ExpirationDate", "991231"}},
               "PCBOARD.SYS");
  // PcbSysRecord is the 128-byte record and PcbSysFileBytes is the file as found. They agree here
  // because the file is exactly 128 bytes long; ShortAndLongPcBoardSys covers the lengths where
  // they differ.
  EXPECT_EQ(s->pcboard.PcbSysRecord, sys.b);
  EXPECT_EQ(s->pcboard.PcbSysFileBytes, sys.b);
  EXPECT_EQ(s->pcboard.PcbUserRecord, UserRecord("JOHN SMITH").b);
}

// One changed field of PCBOARD.SYS per row.
TEST_F(PcBoardTest, PcBoardSysFieldConversions) {
  // The bytes are a std::string so that a value may contain NULs; the record number 1 is 01 00 and
  // would lose its second byte as a plain literal.
  struct Row {
    size_t offset;
    std::string bytes;
    std::vector<Expect> want;
  };
  // Several rows come in pairs that separate text from binary. Offset 111 is a binary byte, so the
  // character 3 reads as node 51, while offset 125 is a digit, so a binary 1 there reads as port
  // 0. FF FF at 63 is -1 and gives -1 * 1024 = -1024. Changing the time text at 56 leaves
  // LogonMinute at 830, since that comes from the word at 52.
  const std::vector<Row> rows = {
      {11, "y", {{"term.Graphics", "false"}, {"term.GraphicsText", "N"}}},
      {111, "\x03", {{"line.NodeNumber", "3"}}},
      {111, "3", {{"line.NodeNumber", "51"}}},
      {125, "1", {{"line.ComPort", "1"}}},
      {125, std::string(1, '\x01'), {{"line.ComPort", "0"}}},
      {0, " 0", {{"sysop.LocalDisplay", "false"}}},
      {9, "1 ", {{"line.ErrorCorrected", "false"}}},
      {18, "local", {{"line.ConnectSpeed", "LOCAL"}}},
      {13, " 2400", {{"line.PortSpeed", "2400"}}},
      {23,
       std::string("\x01\x00", 2),
       {{"caller.UserRecord", "1"}, {"caller.IsSysop", "true"}, {"caller.City", "SPRINGFIELD"}}},
      {56, "9:05 ", {{"supervision.LogonTime", "9:05 "}, {"supervision.LogonMinute", "830"}}},
      {63, std::string("\xFF\xFF", 2), {{"pcboard.SysBytes63", "-1024"}}},
      {8, "N", {{"sysop.SysopNext", "N"}}},
  };
  for (const Row& r : rows) {
    Rec sys = PcbSys();
    sys.Put(r.offset, r.bytes);
    Lay(sys.b);
    // A new session per row, so that a value left by the previous row can't make this one pass.
    tw::DoorSession x(m);
    x.DropPath = Scratch() + "/PCBOARD.SYS";
    tw::ReadPcBoardSys(x);
    ExpectFields(x, r.want, "offset " + std::to_string(r.offset));
  }
}

TEST_F(PcBoardTest, SysopNextBecomesXOnlyForABlankAndLine78MinusOne) {
  const struct {
    const char* byte8;
    const char* line78;
    const char* want;
  } rows[] = {{" ", "-1", "X"}, {" ", " -1", "X"}, {" ", "0", ""}, {" ", "1", ""}, {"N", "-1", "N"}, {"X", "0", "X"}};
  for (const auto& r : rows) {
    Lay(PcbSys().Put(8, r.byte8).b, r.line78);
    tw::DoorSession x(m);
    x.DropPath = Scratch() + "/PCBOARD.SYS";
    tw::ReadPcBoardSys(x);
    EXPECT_EQ(x.sysop.SysopNext, r.want) << "'" << r.byte8 << "' with line 78 " << r.line78;
  }
}

TEST_F(PcBoardTest, PcbDatFromTheEnvironment) {
  // Lay also leaves a PCBOARD.DAT beside PCBOARD.SYS, so the test shows that the path in PCBDAT
  // wins over a file that is there to be found.
  Lay(PcbSys().b);
  std::vector<std::string> dat(119, "");
  dat[28] = Scratch() + "/PCBUSERS";
  dat[29] = "FROM ENV";
  env["PCBDAT"] = Write("OTHER.DAT", CrLf(dat));
  s->DropPath = Scratch() + "/PCBOARD.SYS";
  tw::ReadPcBoardSys(*s);
  EXPECT_EQ(s->pcboard.PcbDatPath, Scratch() + "/OTHER.DAT");
  EXPECT_EQ(s->pcboard.DatLine30, "FROM ENV");
  EXPECT_EQ(s->sysop.SysopNext, "");  // line 78 of OTHER.DAT is empty
}

TEST_F(PcBoardTest, BlankConnectSpeedEndsTheProgramSilently) {
  // A speed of five blanks and one of five NULs count as the same thing: no speed. Both end the
  // session with exit code 0, so a normal return is the failure here.
  for (const std::string& speed : {std::string(5, ' '), std::string(5, '\0')}) {
    Lay(PcbSys().Put(18, speed).b);
    tw::DoorSession x(m);
    x.DropPath = Scratch() + "/PCBOARD.SYS";
    try {
      tw::ReadPcBoardSys(x);
      ADD_FAILURE() << "returned";
    } catch (const tw::SessionEnd& e) {
      EXPECT_EQ(e.exit_code, 0);
    }
    // An empty path shows that the end came before the reader went looking for PCBOARD.DAT, so the
    // speed has to be tested first.
    EXPECT_EQ(x.pcboard.PcbDatPath, "") << "PCBOARD.DAT was read";
  }
  // Checked after both rounds, which share the machine m: no bell has rung and the first screen
  // row is still 80 blanks.
  EXPECT_EQ(m.screen.BellCount(), 0);
  EXPECT_EQ(m.screen.RowText(1), std::string(80, ' '));
}

// A short file reads as NULs past its end and its real length is kept; a
// long one keeps its extra bytes.
TEST_F(PcBoardTest, ShortAndLongPcBoardSys) {
  const std::string full = PcbSys().b;
  {
    // The speed sits at 18 to 22, so in a file of 10 bytes it reads as five NULs and the session
    // ends just as it does for a blank speed.
    Lay(full.substr(0, 10));  // ends before the connect speed: no speed
    tw::DoorSession x(m);
    x.DropPath = Scratch() + "/PCBOARD.SYS";
    EXPECT_THROW(tw::ReadPcBoardSys(x), tw::SessionEnd);
  }
  {
    // 23 bytes hold the speed but not the word at 23, which reads as 0, and record 0 doesn't
    // exist. The raw copies are filled in before that error: the record is padded with 105 NULs to
    // 128 bytes, while the file bytes keep their true length of 23.
    Lay(full.substr(0, 23));  // ends before the record number: record 0, never made up
    tw::DoorSession x(m);
    x.DropPath = Scratch() + "/PCBOARD.SYS";
    pf::DosError e = Fails([&] { tw::ReadPcBoardSys(x); });
    EXPECT_EQ(e.number(), pf::dos::kBadRecordNumber);
    EXPECT_EQ(e.location(), tw::getsys_loc::kPcBoardSys);
    EXPECT_EQ(x.pcboard.PcbSysRecord, full.substr(0, 23) + std::string(105, '\0'));
    EXPECT_EQ(x.pcboard.PcbSysFileBytes, full.substr(0, 23));
    EXPECT_EQ(x.pcboard.PcbUserRecord, "");
  }
  {
    // The length argument takes the first 23 characters of the literal, and 128 + 23 = 151. The
    // extra bytes must show up in PcbSysFileBytes but not in PcbSysRecord.
    const std::string longer = full + std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVW", 23);  // 151 bytes
    Lay(longer);
    tw::DoorSession x(m);
    x.DropPath = Scratch() + "/PCBOARD.SYS";
    tw::ReadPcBoardSys(x);
    EXPECT_EQ(x.pcboard.PcbSysRecord, full);
    EXPECT_EQ(x.pcboard.PcbSysFileBytes, longer);
  }
}

TEST_F(PcBoardTest, NoUserRecordIsEverMadeUp) {
  struct Row {
    const char* what;
    int user_record;
    int records;
    std::string extra;  // bytes after the whole records
    bool remove_file;
    int number;
  };
  // With two whole records, numbers 0, -1 and 3 are out of range. In the partial row the file is 2
  // * 400 + 200 = 1000 bytes, so record 3 starts at 800 but has only half its length, and it
  // counts as missing rather than being padded like a short PCBOARD.SYS.
  const Row rows[] = {
      {"missing user file", 2, 2, "", true, pf::dos::kFileNotFound},
      {"record 0", 0, 2, "", false, pf::dos::kBadRecordNumber},
      {"record -1", -1, 2, "", false, pf::dos::kBadRecordNumber},
      {"past the end", 3, 2, "", false, pf::dos::kBadRecordNumber},
      {"a partial last record", 3, 2, std::string(200, 'p'), false, pf::dos::kBadRecordNumber},
  };
  for (const Row& r : rows) {
    Lay(PcbSys().I16(23, r.user_record).b, "-1", r.records);
    // Replaces the file that Lay has just written, so this has to come after Lay, as does the
    // removal on the next line.
    if (!r.extra.empty()) Write("PCBUSERS", UserRecord("A").b + UserRecord("B").b + r.extra);
    if (r.remove_file) std::filesystem::remove(Scratch() + "/PCBUSERS");
    tw::DoorSession x(m);
    x.DropPath = Scratch() + "/PCBOARD.SYS";
    pf::DosError e = Fails([&] { tw::ReadPcBoardSys(x); });
    EXPECT_EQ(e.number(), r.number) << r.what;
    EXPECT_EQ(e.location(), tw::getsys_loc::kPcBoardSys) << r.what;
    EXPECT_EQ(x.pcboard.PcbUserRecord, "") << r.what;
    // Matters for the row that removes the file: the failed read must not leave a new, empty
    // PCBUSERS behind.
    EXPECT_FALSE(std::filesystem::exists(Scratch() + "/PCBUSERS") && r.remove_file) << "user file created";
  }
}

TEST_F(PcBoardTest, PcbDatMissingOrShortIsARunTimeError) {
  Lay(PcbSys().b);
  // 118 lines, one short of what the reader needs, so it runs off the end of the file.
  Write("PCBOARD.DAT", CrLf(std::vector<std::string>(118, "1")));
  s->DropPath = Scratch() + "/PCBOARD.SYS";
  pf::DosError e = Fails([&] { tw::ReadPcBoardSys(*s); });
  EXPECT_EQ(e.number(), pf::dos::kInputPastEnd);
  EXPECT_EQ(e.location(), tw::getsys_loc::kPcBoardSys);

  std::filesystem::remove(Scratch() + "/PCBOARD.DAT");
  tw::DoorSession x(m);
  x.DropPath = Scratch() + "/PCBOARD.SYS";
  e = Fails([&] { tw::ReadPcBoardSys(x); });
  EXPECT_EQ(e.number(), pf::dos::kFileNotFound);
  EXPECT_EQ(e.location(), tw::getsys_loc::kPcBoardSys);
}

// ---- USERS.SYS ----

TEST_F(PcBoardTest, UsersSysShortHeaderWithPcBoardSys) {
  Lay(PcbSys().b);
  // Version 1400 has the 258-byte header. The 40 bytes added after it must appear in
  // UsersSysFileBytes but not in UsersSysHeader.
  const Rec header = UsersSysHeader(1400, 258);
  const std::string file = header.b + std::string(40, '\x7F');  // the file goes on past the header
  Write("USERS.SYS", file);
  s->DropPath = Scratch() + "/USERS.SYS";
  // A header below version 1500 has no alias, so the value already in the session has to survive
  // the read.
  s->caller.Alias = "FROM DOOR";
  tw::ReadUsersSys(*s);
  // Three files meet here. Where both carry a value the header wins, so the city is THERE and not
  // SPRINGFIELD; the dates come from user record 2, found through the record number in
  // PCBOARD.SYS. MinutesUsed stays 0 although PCBOARD.SYS holds 15 at offset 54.
  ExpectFields(*s,
               {{"format", "2"},
                {"pcboard.UsersSysVersion", "1400"},
                {"caller.UserName", "JANE DOE"},
                {"caller.City", "THERE"},
                {"caller.Password", "PW"},
                {"caller.DataPhone", "555-0102"},
                {"caller.VoicePhone", "555-0101"},
                {"caller.ExpertMode", "Y"},
                {"caller.Protocol", "G"},
                {"caller.SecurityLevel", "120"},
                {"caller.TimesOn", "7"},
                {"caller.PageLength", "23"},
                {"caller.Uploads", "-3"},
                {"caller.Downloads", "4"},
                {"pcboard.UsersLong154", "123456789"},
                {"caller.Comment", "HELLO"},
                {"caller.DailyMinutesUsed", "25"},
                {"userinfo.Line10", "9"},
                {"pcboard.UsersLong228", "-2"},
                {"pcboard.UsersLong232", "70000"},
                {"pcboard.UsersByte236", "200"},
                {"pcboard.UsersLong250", "1"},
                {"pcboard.MessagesLeft", "99999"},
                {"caller.Alias", "FROM DOOR"},
                // PCBOARD.SYS without its own rows: no password, minutes used, text 80 or name.
                {"caller.FirstName", "JOHN"},
                {"line.ConnectSpeed", "19200"},
                {"supervision.MinutesUsed", "0"},
                {"pcboard.SysText80", ""},
                {"supervision.MinutesLeft", "60"},
                {"sysop.SysopNext", "X"},
                // The user record gives only the three dates.
                {"caller.LastCallDate", "05-17-96"},
                {"caller.LastScanDate", "960510"},
                {"caller.ExpirationDate", "991231"},
                {"pcboard.PcbDatPath", Scratch() + "/PCBOARD.DAT"}},
               "USERS.SYS");
  EXPECT_EQ(s->pcboard.UsersSysHeader, header.b);
  EXPECT_EQ(s->pcboard.UsersSysFileBytes, file);
  // The raw PCBOARD.SYS and user records are kept whole, even though several of their fields were
  // not copied to the session.
  EXPECT_EQ(s->pcboard.PcbSysRecord, PcbSys().b);
  EXPECT_EQ(s->pcboard.PcbUserRecord, UserRecord("JOHN SMITH").b);
}

TEST_F(PcBoardTest, UsersSysLongHeaderAndAlias) {
  struct Row {
    int version;
    const char* alias_switch;
    size_t header_length;
    const char* alias;
  };
  // At 1500 and 1600 the switch decides: "1" and "N" both take the alias, and "0" clears the
  // preset one. At 1499 the switch isn't looked at, so PRESET stays although the byte says 1.
  const Row rows[] = {{1500, "1", 285, "JD"}, {1500, "0", 285, ""}, {1600, "N", 285, "JD"}, {1499, "1", 258, "PRESET"}};
  for (const Row& r : rows) {
    Lay(PcbSys().b);
    // The file is 285 bytes long in each row, so the version number, not the file size, has to
    // pick the header length. The alias fills 259 to 284, which ends exactly at 285.
    Rec h = UsersSysHeader(r.version, 285);
    h.Put(258, r.alias_switch).Pad(259, "JD", 26, '\0');
    Write("USERS.SYS", h.b);
    tw::DoorSession x(m);
    x.DropPath = Scratch() + "/USERS.SYS";
    x.caller.Alias = "PRESET";
    tw::ReadUsersSys(x);
    EXPECT_EQ(x.pcboard.UsersSysHeader, h.b.substr(0, r.header_length)) << r.version;
    EXPECT_EQ(x.caller.Alias, r.alias) << r.version << " switch " << r.alias_switch;
  }
}

// Version 1500 says 285 bytes, the file holds 258: NULs past the end, and the
// file's real length kept for the write-back.
TEST_F(PcBoardTest, UsersSysShorterThanItsVersionSays) {
  Lay(PcbSys().b);
  const Rec h = UsersSysHeader(1500, 258);
  Write("USERS.SYS", h.b);
  s->DropPath = Scratch() + "/USERS.SYS";
  tw::ReadUsersSys(*s);
  EXPECT_EQ(s->pcboard.UsersSysHeader, h.b + std::string(27, '\0'));
  EXPECT_EQ(s->pcboard.UsersSysFileBytes, h.b);
  EXPECT_EQ(s->caller.Alias, "");
  EXPECT_EQ(s->caller.UserName, "JANE DOE");

  Write("USERS.SYS", h.b.substr(0, 100));  // ends inside the city
  tw::DoorSession x(m);
  x.DropPath = Scratch() + "/USERS.SYS";
  tw::ReadUsersSys(x);
  // The password field runs from 91 to 103 and its two letters are at 91 and 92, so PW survives
  // the cut at 100. The security level at 145 and the long at 254 lie past the end and read as 0.
  ExpectFields(x,
               {{"pcboard.UsersSysVersion", "1500"},
                {"caller.UserName", "JANE DOE"},
                {"caller.City", "THERE"},
                {"caller.Password", "PW"},
                {"caller.SecurityLevel", "0"},
                {"pcboard.MessagesLeft", "0"},
                {"caller.Alias", ""}},
               "100-byte USERS.SYS");
  // Past the end the phone fields are NULs: the table turns NULs into blanks only where it says so.
  EXPECT_EQ(x.caller.DataPhone, std::string(14, '\0'));
  EXPECT_EQ(x.pcboard.UsersSysFileBytes.size(), 100u);
}

TEST_F(PcBoardTest, UsersSysWithoutAWholePcBoardSysEndsWithItsMessage) {
  for (const char* what : {"missing", "127 bytes"}) {
    Lay(PcbSys().b);
    Write("USERS.SYS", UsersSysHeader(1400, 258).b);
    if (std::string(what) == "missing")
      std::filesystem::remove(Scratch() + "/PCBOARD.SYS");
    else
      Write("PCBOARD.SYS", PcbSys().b.substr(0, 127));
    // A clock and machine of its own for each round, since the bell count and the blocked time add
    // up and the first round's message would otherwise still be on the screen. The clock is
    // declared first so that it outlives the machine that points to it.
    pf::FakeClock c(pf::Date{5, 17, 1996}, pf::TimeOfDay{14, 5, 9});
    pf::Machine mm;
    mm.clock = &c;
    tw::DoorSession x(mm);
    x.DropPath = Scratch() + "/USERS.SYS";
    try {
      tw::ReadUsersSys(x);
      ADD_FAILURE() << what << ": returned";
    } catch (const tw::SessionEnd& e) {
      EXPECT_EQ(e.exit_code, 0) << what;
    }
    // 26 is the length of the message with its trailing blank.
    EXPECT_EQ(mm.screen.RowText(1).substr(0, 26), "Error reading PCBOARD.SYS ") << what;
    EXPECT_EQ(mm.screen.BellCount(), 1) << what;
    // The wait is counted in clock ticks at 18 to the second, 72 in all.
    EXPECT_EQ(c.BlockedMs(), pf::TicksToMs(4 * 18)) << what << ": the 4-second wait";
    EXPECT_FALSE(std::string(what) == "missing" && std::filesystem::exists(Scratch() + "/PCBOARD.SYS"))
        << "PCBOARD.SYS created";
  }
}

TEST_F(PcBoardTest, MissingUsersSysStopsThroughTheTrap) {
  Lay(PcbSys().b);
  s->DropPath = Scratch() + "/USERS.SYS";
  // With PCBOARD.SYS in place, the missing file is USERS.SYS itself. That raises a DosError
  // located at kUsersSys, unlike a missing PCBOARD.SYS, which ends the session with a message on
  // the screen.
  pf::DosError e = Fails([&] { tw::ReadUsersSys(*s); });
  EXPECT_EQ(e.number(), pf::dos::kFileNotFound);
  EXPECT_EQ(e.location(), tw::getsys_loc::kUsersSys);
  EXPECT_EQ(s->pcboard.UsersSysHeader, "");
}

}  // namespace
