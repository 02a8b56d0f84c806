// DOOR.SYS, CALLINFO.BBS and USERINFO.DAT: fixture files in, session fields out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/getsys/getsys.h"
#include "getsys_fixture.h"
#include "platform/files/files.h"

namespace {

using getsys_test::DropData;
using getsys_test::Expect;
using getsys_test::ExpectFields;
using getsys_test::Flag;

// One input file and the session fields expected from it. The name is relative and goes through
// DropData to become a path; the same name labels the checks.
struct FileCase {
  const char* file;
  std::vector<Expect> want;
};

// Adds a table runner to the shared reader fixture. The fixture files are read in place, while the
// tests that need many small variations write their own file to the scratch directory.
class TextDropTest : public getsys_test::ReaderTest {
 protected:
  // Takes the reader as a plain function pointer, so one loop serves both ReadDoorSys and
  // ReadCallInfoBbs. The reader gets its input through DropPath, which therefore has to be set
  // before the call.
  void RunTable(const std::vector<FileCase>& cases, void (*reader)(tw::DoorSession&)) {
    for (const auto& c : cases) {
      // A new session per file. The short fixtures depend on it: their missing lines must show the
      // defaults, not values left from the full file before them.
      tw::DoorSession x(m);
      x.DropPath = DropData(c.file);
      reader(x);
      ExpectFields(x, c.want, c.file);
    }
  }
};

TEST_F(TextDropTest, DoorSysFixtures) {
  // Where there is no logon time line, the expected 14:05 comes from the fixture's clock, and 14 *
  // 60 + 5 = 845 is its minute. SpeedText keeps the speed line as read, while ConnectSpeed turns
  // into LOCAL when the port is local, so 2400 and LOCAL stand side by side in the second file.
  // Record number 1 is what makes a caller the sysop; 0 and 17 don't.
  RunTable(
      {
          // Every line, CR LF, blanks around values trimmed.
          {"doorsys/full.sys",
           {{"format", "3"},
            {"line.ComPortText", "COM2:"},
            {"line.ComPort", "2"},
            {"doorsys.SpeedText", "19200"},
            {"line.ConnectSpeed", "19200"},
            {"line.LocalMode", "false"},
            {"doorsys.DataBits", "8"},
            {"line.NodeNumber", "3"},
            {"line.PortSpeed", "38400"},
            {"sysop.LocalDisplay", "true"},
            {"sysop.PrinterOn", "false"},
            {"sysop.PageBell", "true"},
            {"sysop.CallerAlarm", "false"},
            {"caller.UserName", "JOHN SMITH"},
            {"caller.City", "SPRINGFIELD, IL"},
            {"caller.VoicePhone", "217-555-0101"},
            {"caller.DataPhone", "217-555-0102"},
            {"caller.Password", "SECRET"},
            {"caller.SecurityLevel", "110"},
            {"caller.TimesOn", "42"},
            {"caller.LastCallDate", "12-31-95"},
            {"doorsys.SecondsLeft", "3600"},
            {"supervision.MinutesLeft", "60"},
            {"term.GraphicsText", "GR"},
            {"term.Graphics", "true"},
            {"caller.PageLength", "24"},
            {"caller.ExpertMode", "N"},
            {"caller.Conferences", "1,2,3"},
            {"caller.ExitConference", "2"},
            {"caller.ExpirationDate", "12/31/99"},
            {"caller.UserRecord", "17"},
            {"caller.IsSysop", "false"},
            {"caller.Protocol", "Z"},
            {"caller.Uploads", "5"},
            {"caller.Downloads", "12"},
            {"caller.DailyDownloadK", "100"},
            {"caller.DailyDownloadLimitK", "2048"},
            {"caller.BirthDate", "01/02/70"},
            {"doorsys.MainDirectory", "C:\\BBS\\MAIN"},
            {"doorsys.GenDirectory", "C:\\BBS\\GEN"},
            {"doorsys.SysopName", "SYSOP PERSON"},
            {"caller.Alias", "JOHNNY"},
            {"doorsys.EventTime", "02:00"},
            {"line.ErrorCorrected", "true"},
            {"term.AnsiNgMode", "Y"},
            {"bbs.RecordLockingText", "N"},
            {"doorsys.DefaultColor", "7"},
            {"doorsys.TimeCredits", "15"},
            {"caller.LastScanDate", "05/16/96"},
            {"supervision.LogonTime", "13:50"},
            {"supervision.LogonMinute", "830"},
            {"doorsys.LastCallTime", "11:15"},
            {"doorsys.DailyFileLimit", "99"},
            {"caller.FilesToday", "3"},
            {"caller.UploadK", "512"},
            {"caller.DownloadK", "1024"},
            {"caller.Comment", "A comment"},
            {"doorsys.DoorsOpened", "4"}}},
          // LF endings, 26 lines: "local" is a local port in any case; "y" is
          // not "Y"; "gr" is upper-cased first; no line 44, so the clock gives
          // the logon time.
          {"doorsys/local_lf.sys",
           {{"line.ComPortText", "COM0:"},
            {"line.ComPort", "0"},
            {"line.LocalMode", "true"},
            {"line.ConnectSpeed", "LOCAL"},
            {"doorsys.SpeedText", "2400"},
            {"sysop.LocalDisplay", "false"},
            {"sysop.PrinterOn", "true"},
            {"caller.VoicePhone", ""},
            {"caller.SecurityLevel", "255"},
            {"caller.LastCallDate", "12-31-95"},
            {"term.GraphicsText", "GR"},
            {"term.Graphics", "true"},
            {"caller.PageLength", "0"},
            {"caller.UserRecord", "1"},
            {"caller.IsSysop", "true"},
            {"caller.Protocol", ""},
            {"caller.Alias", ""},
            {"line.ErrorCorrected", "false"},
            {"supervision.LogonTime", "14:05"},
            {"supervision.LogonMinute", "845"},
            {"doorsys.DoorsOpened", "0"}}},
          // CR endings, 20 lines, the last without an ending; port 16 is not a port.
          {"doorsys/short_cr.sys",
           {{"line.ComPortText", "COM16"},
            {"line.ComPort", "0"},
            {"line.LocalMode", "true"},
            {"line.ConnectSpeed", "LOCAL"},
            {"doorsys.SpeedText", "9600"},
            {"caller.UserName", "JANE DOE"},
            {"caller.LastCallDate", "01-05-96"},
            {"supervision.MinutesLeft", "1"},
            {"term.GraphicsText", "7E"},
            {"term.Graphics", "false"},
            {"caller.UserRecord", "0"},
            {"caller.IsSysop", "false"},
            {"supervision.LogonTime", "14:05"},
            {"supervision.LogonMinute", "845"}}},
      },
      tw::ReadDoorSys);
}

// The port rule and the graphics line, one small file per row.
TEST_F(TextDropTest, DoorSysPortAndGraphicsRules) {
  // Two inputs and the four results expected from them, held as text. The port and graphics rules
  // don't depend on each other, so one row tests one of each.
  struct Row {
    const char* port;
    const char* graphics;
    const char* com_port;
    const char* local;
    const char* speed;
    const char* gfx;
  };
  // Ports 1 to 15 are remote. 0, LOCAL, an empty line and COM without a number give port 0, local
  // mode and the speed LOCAL. For graphics, RIP in either case and GR count as true; NG, ANSI and
  // an empty line count as false.
  const Row rows[] = {
      {"COM1:", "RIP", "1", "0", "2400", "-1"}, {"COM15", "rip", "15", "0", "2400", "-1"},
      {"COM0:", "NG", "0", "1", "LOCAL", "0"},  {"LOCAL", "GR", "0", "1", "LOCAL", "-1"},
      {"", "", "0", "1", "LOCAL", "0"},         {"COM", "ANSI", "0", "1", "LOCAL", "0"},
  };
  for (const Row& r : rows) {
    std::vector<std::string> lines(20, "");
    lines[0] = r.port;
    // A real speed in each row, so that LOCAL in the result can only have come from the port rule.
    lines[1] = "2400";
    lines[19] = r.graphics;
    tw::DoorSession x(m);
    x.DropPath = Write("DOOR.SYS", CrLf(lines));
    tw::ReadDoorSys(x);
    // Flag turns the row's "0", "1" or "-1" into the form in which ExpectFields compares a true or
    // false field.
    ExpectFields(x,
                 {{"line.ComPort", r.com_port},
                  {"line.LocalMode", Flag(r.local)},
                  {"line.ConnectSpeed", r.speed},
                  {"term.Graphics", Flag(r.gfx)}},
                 std::string("port ") + r.port + ", graphics " + r.graphics);
  }
}

// Line 17, the last call: a date of either shape becomes mm-dd-yy; anything
// else (a blank line, a date in another shape, text) is kept as read, so
// that the write-back gives the BBS the same line and a second round no
// more changes than the first.
TEST_F(TextDropTest, DoorSysLastCallDateShapes) {
  // The accepted shapes have two digits, a separator, two digits, a separator, and then two or
  // four digits for the year, of which the last two are kept: 12-31-1995 gives 12-31-95. A
  // three-digit year, one-digit months and letters in place of digits each fall outside that and
  // come back unchanged.
  const std::pair<const char*, const char*> rows[] = {
      {"12/31/95", "12-31-95"}, {"12-31-1995", "12-31-95"}, {"01.02.03", "01-02-03"}, {"", ""},
      {"L17", "L17"},           {"1/2/95", "1/2/95"},       {"12/31/9x", "12/31/9x"}, {"12/31/199", "12/31/199"},
      {"ab/cd/ef", "ab/cd/ef"}, {"12/31/95 ", "12-31-95"},  // lines are trimmed
  };
  for (const auto& [line, date] : rows) {
    std::vector<std::string> lines(52, "");
    // A remote port and a speed, so the session is an ordinary one and the date line is what
    // differs from row to row.
    lines[0] = "COM1:";
    lines[1] = "2400";
    lines[16] = line;
    tw::DoorSession x(m);
    x.DropPath = Write("DOOR.SYS", CrLf(lines));
    tw::ReadDoorSys(x);
    ExpectFields(x, {{"caller.LastCallDate", date}}, std::string("line 17 ") + line);
  }
}

// A number beyond what its 16-bit field holds is held at the field's end,
// never wrapped: 40000 minutes left are 32767, not -25536, and a caller with
// record number 65537 is not the sysop of record 1.
TEST_F(TextDropTest, SixteenBitLinesSaturate) {
  // 32767 and -32768 are the ends of the range and pass through; 32768 is the first value to be
  // held back. 1E9 shows that a number with an exponent is understood before the limit is applied,
  // instead of being read as 1.
  const std::pair<const char*, const char*> rows[] = {
      {"32767", "32767"}, {"32768", "32767"},   {"40000", "32767"},   {"65537", "32767"},
      {"99999", "32767"}, {"-32768", "-32768"}, {"-40000", "-32768"}, {"1E9", "32767"},
  };
  for (const auto& [text, held] : rows) {
    std::vector<std::string> lines(52, "");
    lines[0] = "COM1:";
    lines[1] = "2400";
    // The 1-based line numbers of the five fields checked below: node, times on, minutes left,
    // page length and user record. The same text goes into all five, so one row tests the limit in
    // each of them.
    for (int n : {4, 16, 19, 21, 26}) lines[static_cast<size_t>(n - 1)] = text;
    tw::DoorSession x(m);
    x.DropPath = Write("DOOR.SYS", CrLf(lines));
    tw::ReadDoorSys(x);
    // IsSysop is false in each row, which guards the order of the steps: 65537 - 65536 is 1, so a
    // number that wrapped before the comparison would make this caller the sysop.
    ExpectFields(x,
                 {{"line.NodeNumber", held},
                  {"caller.TimesOn", held},
                  {"supervision.MinutesLeft", held},
                  {"caller.PageLength", held},
                  {"caller.UserRecord", held},
                  {"caller.IsSysop", "false"}},
                 std::string("lines of ") + text);
  }
}

TEST_F(TextDropTest, CallInfoFixtures) {
  // The graphics word is case-sensitive here, COLOR being true and color false, whereas DOOR.SYS
  // accepts either case. Times and dates are cut out of longer text that is also kept whole:
  // 13:50:12 gives 13:50 and minute 830, and 05/17/96 13:00 gives 05-17-96. A session can be local
  // and still have port 1, as the 30-line file shows.
  RunTable(
      {
          {"callinfo/full36.bbs",
           {{"format", "4"},
            {"caller.UserName", "JOHN SMITH"},
            {"line.ConnectSpeed", "19200"},
            {"caller.City", "SPRINGFIELD"},
            {"caller.SecurityLevel", "50"},
            {"supervision.MinutesLeft", "45"},
            {"term.GraphicsText", "COLOR"},
            {"term.Graphics", "true"},
            {"caller.Password", "PASS"},
            {"caller.UserRecord", "1"},
            {"caller.IsSysop", "true"},
            {"supervision.MinutesUsed", "15"},
            {"callinfo.Line10", "LINE10"},
            {"callinfo.LogonText", "13:50:12"},
            {"supervision.LogonTime", "13:50"},
            {"supervision.LogonMinute", "830"},
            {"caller.Conferences", "1 2 3"},
            {"caller.FilesToday", "2"},
            {"caller.DailyDownloadLimitK", "1000"},
            {"caller.DailyDownloadK", "200"},
            {"callinfo.Line16", "123456"},
            {"caller.VoicePhone", "555-1234"},
            {"callinfo.LastCallText", "05/17/96 13:00"},
            {"caller.LastCallDate", "05-17-96"},
            {"caller.ExpertMode", "Y"},
            {"caller.Protocol", "Z"},
            {"caller.LastScanDate", "05/10/96"},
            {"caller.TimesOn", "99"},
            {"caller.PageLength", "23"},
            {"callinfo.Line24", "LINE24"},
            {"caller.Uploads", "7"},
            {"caller.Downloads", "8"},
            {"callinfo.Line27", "LINE27"},
            {"callinfo.Line28", "REMOTE"},
            {"line.ComPortText", "COM1"},
            {"line.ComPort", "1"},
            {"line.LocalMode", "false"},
            {"caller.BirthDate", "01/01/70"},
            {"line.PortSpeed", "38400"},
            {"callinfo.Line32", "LINE32"},
            {"callinfo.Line33", "V42BIS/MNP5"},
            {"line.ErrorCorrected", "true"},
            {"callinfo.Line34", "LINE34"},
            {"line.NodeNumber", "3"},
            {"callinfo.Line36", "LINE36"},
            {"sysop.LocalDisplay", "true"}}},
          // 30 lines, LF endings: code 5 is a local session; no node or port speed lines.
          {"callinfo/short30_lf.bbs",
           {{"line.ConnectSpeed", "LOCAL"},
            {"line.LocalMode", "true"},
            {"term.GraphicsText", "color"},
            {"term.Graphics", "false"},
            {"caller.UserRecord", "2"},
            {"caller.IsSysop", "false"},
            {"line.ComPort", "1"},
            {"line.NodeNumber", "1"},
            {"line.PortSpeed", ""},
            {"line.ErrorCorrected", "false"},
            {"callinfo.Line36", ""},
            {"sysop.LocalDisplay", "true"}}},
          // An unknown speed code stays as read; line 28 "local" (upper-cased
          // first) and port COM0 make it local; node 0 becomes 1.
          {"callinfo/code6.bbs",
           {{"line.ConnectSpeed", "LOCAL"},
            {"line.LocalMode", "true"},
            {"line.ComPort", "0"},
            {"line.PortSpeed", ""},
            {"callinfo.Line33", ""},
            {"line.ErrorCorrected", "false"},
            {"line.NodeNumber", "1"}}},
      },
      tw::ReadCallInfoBbs);
}

TEST_F(TextDropTest, CallInfoSpeedCodes) {
  // The codes don't follow the order of the speeds: 0 is 2400, while 1 is 300. Text that isn't one
  // of the codes 0 to 5 is passed on as it is, so 14400 stays 14400 and an empty line stays empty.
  const std::pair<const char*, const char*> codes[] = {{"0", "2400"}, {"1", "300"},       {"2", "1200"},
                                                       {"3", "9600"}, {"4", "19200"},     {"5", "LOCAL"},
                                                       {"6", "6"},    {"14400", "14400"}, {"", ""}};
  for (const auto& [code, speed] : codes) {
    std::vector<std::string> lines(30, "");
    lines[1] = code;
    lines[28] = "COM2";
    tw::DoorSession x(m);
    x.DropPath = Write("CALLINFO.BBS", CrLf(lines));
    tw::ReadCallInfoBbs(x);
    // Code 5 is the one that gives local mode. An empty speed doesn't, and the port stays 2 even
    // when the session is local.
    ExpectFields(x,
                 {{"line.ConnectSpeed", speed},
                  {"line.LocalMode", Flag(std::string(code) == "5" ? "1" : "0")},
                  {"line.ComPort", "2"}},
                 std::string("code ") + code);
  }
}

// USERINFO.DAT follows the DOOR.SYS beside it and overwrites what both carry.
TEST_F(TextDropTest, UserInfoAfterDoorSys) {
  s->DropPath = DropData("userinfo/USERINFO.DAT");
  // The DOOR.SYS path is worked out from the directory of the USERINFO.DAT path. The check comes
  // first because the rest of the test reads the file at that path.
  EXPECT_EQ(tw::DoorSysBeside(s->DropPath), DropData("userinfo/DOOR.SYS"));
  // Saved because both readers take their file from DropPath, and the next line points it at
  // DOOR.SYS.
  const std::string userinfo = s->DropPath;
  s->DropPath = tw::DoorSysBeside(userinfo);
  // DOOR.SYS has to be read first. In the other order its values would replace those of
  // USERINFO.DAT, and the user name, for one, would no longer be the JANE DOE expected below.
  tw::ReadDoorSys(*s);
  s->DropPath = userinfo;
  tw::ReadUserInfoDat(*s);
  // The logon time is taken from the front of 09:30am, and 9 * 60 + 30 = 570 is its minute. The
  // format ends as 8, the value set by the second reader. Fields that USERINFO.DAT doesn't carry,
  // such as the security level and the node number, must come through the second read unchanged.
  ExpectFields(*s,
               {{"format", "8"},
                {"caller.UserName", "JANE DOE"},
                {"line.ConnectSpeed", "2400"},
                {"callinfo.Line27", "UI3"},
                {"term.AnsiNgMode", "Y"},
                {"line.ErrorCorrected", "false"},
                {"callinfo.LogonText", "09:30am"},
                {"supervision.LogonTime", "09:30"},
                {"supervision.LogonMinute", "570"},
                {"callinfo.Line10", "UI7"},
                {"supervision.MinutesLeft", "33"},
                {"userinfo.Line9", "UI9"},
                {"userinfo.Line10", "10"},
                {"userinfo.Line11", "11"},
                {"userinfo.Line12", "UI12"},
                {"userinfo.Line13", "13"},
                {"callinfo.Line36", "UI14"},
                {"caller.Alias", "JANIE"},
                {"userinfo.Line16", "UI16"},
                {"userinfo.Line17", "1700000"},
                {"userinfo.Line18", "1800000"},
                {"caller.LastScanDate", "05/15/96"},
                // Kept from DOOR.SYS: the local port stays 0 though the speed is no longer LOCAL.
                {"line.ComPort", "0"},
                {"line.ComPortText", "COM0:"},
                {"caller.SecurityLevel", "110"},
                {"line.NodeNumber", "3"},
                {"doorsys.TimeCredits", "15"}},
               "USERINFO.DAT");
}

// A plain TEST without the fixture: the answer depends on the text of the path, and none of these
// files has to exist.
TEST(DropKindForPath, ChosenByTheEndOfThePath) {
  // The ending is compared exactly and in upper case, so door.sys, a trailing blank and
  // DOOR32.SYS.BAK all give 0, while MYDOOR.SYS still counts as DOOR.SYS. DOOR32.SYS doesn't end
  // in DOOR.SYS, so kind 11 and kind 3 can't be confused. For the DORINFO files the digit may vary
  // or be absent.
  const std::pair<const char*, int> rows[] = {
      {"C:\\PCB\\PCBOARD.SYS", 1},    {"C:\\PCB\\USERS.SYS", 2},    {"C:\\BBS\\XUSERS.SYS", 2},
      {"C:\\BBS\\DOOR.SYS", 3},       {"C:\\BBS\\MYDOOR.SYS", 3},   {"DOOR.SYS", 3},
      {"C:\\BBS\\CALLINFO.BBS", 4},   {"C:\\BBS\\DORINFO1.DEF", 6}, {"C:\\BBS\\DORINFO.DEF", 6},
      {"D:\\DORINFO2.DEF", 6},        {"C:\\BBS\\SFDOORS.DAT", 7},  {"C:\\BBS\\USERINFO.DAT", 8},
      {"C:\\BBS\\GTUSER.BBS", 9},     {"C:\\BBS\\TRIBBS.SYS", 10},  {"", 0},
      {"C:\\BBS\\door.sys", 0},       {"C:\\BBS\\DOOR.SYS ", 0},    {"C:\\BBS\\EXITINFO.BBS", 0},
      {"/SBBS/NODE1/DOOR32.SYS", 11}, {"C:\\BBS\\XDOOR32.SYS", 11}, {"DOOR32.SYS", 11},
      {"/sbbs/node1/door32.sys", 0},  {"DOOR32.SYS.BAK", 0},
  };
  // The kinds are compared as numbers, the same ones that the tests above expect in the format
  // field: 3 for DOOR.SYS, 4 for CALLINFO.BBS and 8 for USERINFO.DAT. Renumbering the enum would
  // break both.
  for (const auto& [path, kind] : rows) EXPECT_EQ(static_cast<int>(tw::DropKindForPath(path)), kind) << path;
}

}  // namespace
