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

struct FileCase {
  const char* file;
  std::vector<Expect> want;
};

class TextDropTest : public getsys_test::ReaderTest {
 protected:
  void RunTable(const std::vector<FileCase>& cases, void (*reader)(tw::DoorSession&)) {
    for (const auto& c : cases) {
      tw::DoorSession x(m);
      x.DropPath = DropData(c.file);
      reader(x);
      ExpectFields(x, c.want, c.file);
    }
  }
};

TEST_F(TextDropTest, DoorSysFixtures) {
  RunTable(
      {
          // Every line, CR LF, blanks around values trimmed.
          {"doorsys/full.sys",
           {{"DropKind", "3"},
            {"ComPortText", "COM2:"},
            {"ComPort", "2"},
            {"DropSpeedText", "19200"},
            {"ConnectSpeed", "19200"},
            {"LocalMode", "0"},
            {"DataBits", "8"},
            {"NodeNumber", "3"},
            {"PortSpeed", "38400"},
            {"LocalDisplay", "-1"},
            {"PrinterOn", "0"},
            {"PageBell", "-1"},
            {"CallerAlarm", "0"},
            {"UserName", "JOHN SMITH"},
            {"City", "SPRINGFIELD, IL"},
            {"VoicePhone", "217-555-0101"},
            {"DataPhone", "217-555-0102"},
            {"Password", "SECRET"},
            {"SecurityLevel", "110"},
            {"TimesOn", "42"},
            {"LastCallDate", "12-31-95"},
            {"SecondsLeftText", "3600"},
            {"MinutesLeft", "60"},
            {"GraphicsText", "GR"},
            {"Graphics", "-1"},
            {"PageLength", "24"},
            {"ExpertMode", "N"},
            {"Conferences", "1,2,3"},
            {"ExitConference", "2"},
            {"ExpirationDate", "12/31/99"},
            {"UserRecord", "17"},
            {"IsSysop", "0"},
            {"Protocol", "Z"},
            {"Uploads", "5"},
            {"Downloads", "12"},
            {"DailyDownloadK", "100"},
            {"DailyDownloadLimitK", "2048"},
            {"BirthDate", "01/02/70"},
            {"MainDirectory", "C:\\BBS\\MAIN"},
            {"GenDirectory", "C:\\BBS\\GEN"},
            {"DropSysopName", "SYSOP PERSON"},
            {"Alias", "JOHNNY"},
            {"EventTime", "02:00"},
            {"ErrorCorrected", "1"},
            {"AnsiNgMode", "Y"},
            {"RecordLockingText", "N"},
            {"DefaultColor", "7"},
            {"TimeCredits", "15"},
            {"LastScanDate", "05/16/96"},
            {"LogonTime", "13:50"},
            {"LogonMinute", "830"},
            {"LastCallTime", "11:15"},
            {"DailyFileLimit", "99"},
            {"FilesToday", "3"},
            {"UploadK", "512"},
            {"DownloadK", "1024"},
            {"Comment", "A comment"},
            {"DoorsOpened", "4"}}},
          // LF endings, 26 lines: "local" is a local port in any case; "y" is
          // not "Y"; "gr" is upper-cased first; no line 44, so the clock gives
          // the logon time.
          {"doorsys/local_lf.sys",
           {{"ComPortText", "COM0:"},
            {"ComPort", "0"},
            {"LocalMode", "1"},
            {"ConnectSpeed", "LOCAL"},
            {"DropSpeedText", "2400"},
            {"LocalDisplay", "0"},
            {"PrinterOn", "-1"},
            {"VoicePhone", ""},
            {"SecurityLevel", "255"},
            {"LastCallDate", "12-31-95"},
            {"GraphicsText", "GR"},
            {"Graphics", "-1"},
            {"PageLength", "0"},
            {"UserRecord", "1"},
            {"IsSysop", "1"},
            {"Protocol", ""},
            {"Alias", ""},
            {"ErrorCorrected", "0"},
            {"LogonTime", "14:05"},
            {"LogonMinute", "845"},
            {"DoorsOpened", "0"}}},
          // CR endings, 20 lines, the last without an ending; port 16 is not a port.
          {"doorsys/short_cr.sys",
           {{"ComPortText", "COM16"},
            {"ComPort", "0"},
            {"LocalMode", "1"},
            {"ConnectSpeed", "LOCAL"},
            {"DropSpeedText", "9600"},
            {"UserName", "JANE DOE"},
            {"LastCallDate", "01-05-96"},
            {"MinutesLeft", "1"},
            {"GraphicsText", "7E"},
            {"Graphics", "0"},
            {"UserRecord", "0"},
            {"IsSysop", "0"},
            {"LogonTime", "14:05"},
            {"LogonMinute", "845"}}},
      },
      tw::ReadDoorSys);
}

// The port rule and the graphics line, one small file per row.
TEST_F(TextDropTest, DoorSysPortAndGraphicsRules) {
  struct Row {
    const char* port;
    const char* graphics;
    const char* com_port;
    const char* local;
    const char* speed;
    const char* gfx;
  };
  const Row rows[] = {
      {"COM1:", "RIP", "1", "0", "2400", "-1"}, {"COM15", "rip", "15", "0", "2400", "-1"},
      {"COM0:", "NG", "0", "1", "LOCAL", "0"},  {"LOCAL", "GR", "0", "1", "LOCAL", "-1"},
      {"", "", "0", "1", "LOCAL", "0"},         {"COM", "ANSI", "0", "1", "LOCAL", "0"},
  };
  for (const Row& r : rows) {
    std::vector<std::string> lines(20, "");
    lines[0] = r.port;
    lines[1] = "2400";
    lines[19] = r.graphics;
    tw::DoorSession x(m);
    x.DropPath = Write("DOOR.SYS", CrLf(lines));
    tw::ReadDoorSys(x);
    ExpectFields(x, {{"ComPort", r.com_port}, {"LocalMode", r.local}, {"ConnectSpeed", r.speed}, {"Graphics", r.gfx}},
                 std::string("port ") + r.port + ", graphics " + r.graphics);
  }
}

// Line 17, the last call: a date of either shape becomes mm-dd-yy; anything
// else (a blank line, a date in another shape, text) is kept as read, so
// that the write-back gives the BBS the same line and a second round no
// more changes than the first.
TEST_F(TextDropTest, DoorSysLastCallDateShapes) {
  const std::pair<const char*, const char*> rows[] = {
      {"12/31/95", "12-31-95"}, {"12-31-1995", "12-31-95"}, {"01.02.03", "01-02-03"}, {"", ""},
      {"L17", "L17"},           {"1/2/95", "1/2/95"},       {"12/31/9x", "12/31/9x"}, {"12/31/199", "12/31/199"},
      {"ab/cd/ef", "ab/cd/ef"}, {"12/31/95 ", "12-31-95"},  // lines are trimmed
  };
  for (const auto& [line, date] : rows) {
    std::vector<std::string> lines(52, "");
    lines[0] = "COM1:";
    lines[1] = "2400";
    lines[16] = line;
    tw::DoorSession x(m);
    x.DropPath = Write("DOOR.SYS", CrLf(lines));
    tw::ReadDoorSys(x);
    ExpectFields(x, {{"LastCallDate", date}}, std::string("line 17 ") + line);
  }
}

// A number beyond what its 16-bit field holds is held at the field's end,
// never wrapped: 40000 minutes left are 32767, not -25536, and a caller with
// record number 65537 is not the sysop of record 1.
TEST_F(TextDropTest, SixteenBitLinesSaturate) {
  const std::pair<const char*, const char*> rows[] = {
      {"32767", "32767"}, {"32768", "32767"},   {"40000", "32767"},   {"65537", "32767"},
      {"99999", "32767"}, {"-32768", "-32768"}, {"-40000", "-32768"}, {"1E9", "32767"},
  };
  for (const auto& [text, held] : rows) {
    std::vector<std::string> lines(52, "");
    lines[0] = "COM1:";
    lines[1] = "2400";
    for (int n : {4, 16, 19, 21, 26}) lines[static_cast<size_t>(n - 1)] = text;
    tw::DoorSession x(m);
    x.DropPath = Write("DOOR.SYS", CrLf(lines));
    tw::ReadDoorSys(x);
    ExpectFields(x,
                 {{"NodeNumber", held},
                  {"TimesOn", held},
                  {"MinutesLeft", held},
                  {"PageLength", held},
                  {"UserRecord", held},
                  {"IsSysop", "0"}},
                 std::string("lines of ") + text);
  }
}

TEST_F(TextDropTest, CallInfoFixtures) {
  RunTable(
      {
          {"callinfo/full36.bbs",
           {{"DropKind", "4"},
            {"UserName", "JOHN SMITH"},
            {"ConnectSpeed", "19200"},
            {"City", "SPRINGFIELD"},
            {"SecurityLevel", "50"},
            {"MinutesLeft", "45"},
            {"GraphicsText", "COLOR"},
            {"Graphics", "-1"},
            {"Password", "PASS"},
            {"UserRecord", "1"},
            {"IsSysop", "1"},
            {"MinutesUsed", "15"},
            {"CallInfoLine10", "LINE10"},
            {"LogonTimeText", "13:50:12"},
            {"LogonTime", "13:50"},
            {"LogonMinute", "830"},
            {"Conferences", "1 2 3"},
            {"FilesToday", "2"},
            {"DailyDownloadLimitK", "1000"},
            {"DailyDownloadK", "200"},
            {"CallInfoLine16", "123456"},
            {"VoicePhone", "555-1234"},
            {"LastCallDateText", "05/17/96 13:00"},
            {"LastCallDate", "05-17-96"},
            {"ExpertMode", "Y"},
            {"Protocol", "Z"},
            {"LastScanDate", "05/10/96"},
            {"TimesOn", "99"},
            {"PageLength", "23"},
            {"CallInfoLine24", "LINE24"},
            {"Uploads", "7"},
            {"Downloads", "8"},
            {"CallInfoLine27", "LINE27"},
            {"CallInfoLine28", "REMOTE"},
            {"ComPortText", "COM1"},
            {"ComPort", "1"},
            {"LocalMode", "0"},
            {"BirthDate", "01/01/70"},
            {"PortSpeed", "38400"},
            {"CallInfoLine32", "LINE32"},
            {"CallInfoLine33", "V42BIS/MNP5"},
            {"ErrorCorrected", "-1"},
            {"CallInfoLine34", "LINE34"},
            {"NodeNumber", "3"},
            {"CallInfoLine36", "LINE36"},
            {"LocalDisplay", "-1"}}},
          // 30 lines, LF endings: code 5 is a local session; no node or port speed lines.
          {"callinfo/short30_lf.bbs",
           {{"ConnectSpeed", "LOCAL"},
            {"LocalMode", "1"},
            {"GraphicsText", "color"},
            {"Graphics", "0"},
            {"UserRecord", "2"},
            {"IsSysop", "0"},
            {"ComPort", "1"},
            {"NodeNumber", "1"},
            {"PortSpeed", ""},
            {"ErrorCorrected", "0"},
            {"CallInfoLine36", ""},
            {"LocalDisplay", "-1"}}},
          // An unknown speed code stays as read; line 28 "local" (upper-cased
          // first) and port COM0 make it local; node 0 becomes 1.
          {"callinfo/code6.bbs",
           {{"ConnectSpeed", "LOCAL"},
            {"LocalMode", "1"},
            {"ComPort", "0"},
            {"PortSpeed", ""},
            {"CallInfoLine33", ""},
            {"ErrorCorrected", "0"},
            {"NodeNumber", "1"}}},
      },
      tw::ReadCallInfoBbs);
}

TEST_F(TextDropTest, CallInfoSpeedCodes) {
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
    ExpectFields(x, {{"ConnectSpeed", speed}, {"LocalMode", std::string(code) == "5" ? "1" : "0"}, {"ComPort", "2"}},
                 std::string("code ") + code);
  }
}

// USERINFO.DAT follows the DOOR.SYS beside it and overwrites what both carry.
TEST_F(TextDropTest, UserInfoAfterDoorSys) {
  s->DropPath = DropData("userinfo/USERINFO.DAT");
  EXPECT_EQ(tw::DoorSysBeside(s->DropPath), DropData("userinfo/DOOR.SYS"));
  const std::string userinfo = s->DropPath;
  s->DropPath = tw::DoorSysBeside(userinfo);
  tw::ReadDoorSys(*s);
  s->DropPath = userinfo;
  tw::ReadUserInfoDat(*s);
  ExpectFields(*s,
               {{"DropKind", "8"},
                {"UserName", "JANE DOE"},
                {"ConnectSpeed", "2400"},
                {"CallInfoLine27", "UI3"},
                {"AnsiNgMode", "Y"},
                {"ErrorCorrected", "0"},
                {"LogonTimeText", "09:30am"},
                {"LogonTime", "09:30"},
                {"LogonMinute", "570"},
                {"CallInfoLine10", "UI7"},
                {"MinutesLeft", "33"},
                {"UserInfoLine9", "UI9"},
                {"UserInfoLine10", "10"},
                {"UserInfoLine11", "11"},
                {"UserInfoLine12", "UI12"},
                {"UserInfoLine13", "13"},
                {"CallInfoLine36", "UI14"},
                {"Alias", "JANIE"},
                {"UserInfoLine16", "UI16"},
                {"UserInfoLine17", "1700000"},
                {"UserInfoLine18", "1800000"},
                {"LastScanDate", "05/15/96"},
                // Kept from DOOR.SYS: the local port stays 0 though the speed is no longer LOCAL.
                {"ComPort", "0"},
                {"ComPortText", "COM0:"},
                {"SecurityLevel", "110"},
                {"NodeNumber", "3"},
                {"TimeCredits", "15"}},
               "USERINFO.DAT");
}

TEST(DropKindForPath, ChosenByTheEndOfThePath) {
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
  for (const auto& [path, kind] : rows) EXPECT_EQ(static_cast<int>(tw::DropKindForPath(path)), kind) << path;
}

}  // namespace
