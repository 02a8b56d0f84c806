// DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS and TRIBBS.SYS: fixture files in,
// session fields out.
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
  pf::TimeOfDay now;
  std::vector<Expect> want;
};

class OtherDropTest : public getsys_test::ReaderTest {
 protected:
  void RunTable(const std::vector<FileCase>& cases, void (*reader)(tw::DoorSession&)) {
    for (const auto& c : cases) {
      clock.SetTime(c.now);
      tw::DoorSession x(m);
      x.DropPath = DropData(c.file);
      x.SysopFirstName = "CFGFIRST";  // as the configuration file left them
      x.SysopLastName = "CFGLAST";
      reader(x);
      ExpectFields(x, c.want, c.file);
    }
  }
};

constexpr pf::TimeOfDay kAfternoon{14, 5, 9};

TEST_F(OtherDropTest, DorInfoFixtures) {
  RunTable(
      {
          {"dorinfo/node3/DORINFO3.DEF",
           kAfternoon,
           {{"DropKind", "6"},          {"DorInfoLine1", "MY BBS"}, {"DorInfoLine2", "SYSOP"},
            {"DorInfoLine3", "PERSON"}, {"ComPortText", "COM1"},    {"ComPort", "1"},
            {"LocalMode", "0"},         {"IsSysop", "0"},           {"DorInfoLine5", "2400 BAUD,N,8,1"},
            {"ConnectSpeed", "2400"},   {"PortSpeed", "2400"},      {"RecordLockingText", "0"},
            {"FirstName", "JOHN"},      {"LastName", "SMITH"},      {"UserName", "JOHN SMITH"},
            {"City", "SPRINGFIELD"},    {"GraphicsText", "1"},      {"Graphics", "-1"},
            {"SecurityLevel", "110"},   {"MinutesLeft", "60"},      {"DorInfoLine13", "EXTRA"},
            {"NodeNumber", "3"},        {"LocalDisplay", "-1"},     {"LogonTime", "14:05"},
            {"LogonMinute", "845"},     {"TimesOn", "1"},           {"LastCallDate", "01-01-80"}}},
          // LF endings, 12 lines, COM0: local and the sysop; DORINFO.DEF is node 1.
          {"dorinfo/local/DORINFO.DEF",
           {0, 7, 0},
           {{"ComPort", "0"},
            {"LocalMode", "1"},
            {"IsSysop", "1"},
            {"ConnectSpeed", "LOCAL"},
            {"PortSpeed", "LOCAL"},
            {"Graphics", "0"},
            {"NodeNumber", "1"},
            {"DorInfoLine13", ""},
            {"LogonTime", "00:07"},
            {"LogonMinute", "7"}}},
          // A speed line without a blank sets no speed; graphics "2" is graphics.
          {"dorinfo/nobaud/DORINFO2.DEF",
           kAfternoon,
           {{"ComPort", "2"},
            {"LocalMode", "0"},
            {"ConnectSpeed", ""},
            {"PortSpeed", ""},
            {"DorInfoLine5", "9600"},
            {"Graphics", "-1"},
            {"NodeNumber", "2"}}},
      },
      tw::ReadDorInfoDef);
}

TEST_F(OtherDropTest, SfDoorsFixtures) {
  RunTable(
      {
          {"sfdoors/full/SFDOORS.DAT",
           kAfternoon,
           {{"DropKind", "7"},          {"LocalDisplay", "-1"},    {"LastCallDate", "05-17-96"},
            {"TimesOn", "1"},           {"UserRecord", "17"},      {"IsSysop", "0"},
            {"UserName", "JOHN SMITH"}, {"Password", "PASS"},      {"FirstName", "JOHN"},
            {"ConnectSpeed", "19200"},  {"ComPort", "2"},          {"MinutesLeft", "60"},
            {"SfDoorsLine8", "123"},    {"SfDoorsLine9", "LINE9"}, {"SfDoorsLine10", "TRUE"},
            {"AnsiDetected", "-1"},     {"Graphics", "-1"},        {"SecurityLevel", "110"},
            {"Uploads", "5"},           {"Downloads", "6"},        {"SfDoorsLine14", "7"},
            {"LogonSeconds", "32700"},  {"LogonTime", "9:5"},      {"LogonMinute", "845"},
            {"SfDoorsLine16", "1800"},  {"SfDoorsLine17", "L17"},  {"SfDoorsLine18", "L18"},
            {"SfDoorsLine19", "L19"},   {"SfDoorsLine20", "L20"},  {"ErrorCorrected", "1"},
            {"SfDoorsLine22", "L22"},   {"SfDoorsLine23", "L23"},  {"NodeNumber", "4"},
            {"SfDoorsLine25", "250"},   {"FilesToday", "3"},       {"DailyDownloadLimitK", "2048"},
            {"DailyDownloadK", "100"},  {"UploadK", "512"},        {"DownloadK", "1024"},
            {"VoicePhone", "555-1234"}, {"City", "SPRINGFIELD"},   {"DorInfoLine13", "L33"}}},
          // LF endings, 20 lines: speed 0 is LOCAL, logon second 0 is 0:0.
          {"sfdoors/short/SFDOORS.DAT",
           kAfternoon,
           {{"ConnectSpeed", "LOCAL"},
            {"AnsiDetected", "0"},
            {"Graphics", "0"},
            {"LogonTime", "0:0"},
            {"LogonMinute", "845"},
            {"ErrorCorrected", "0"},
            {"NodeNumber", "0"},
            {"City", ""},
            {"DorInfoLine13", ""}}},
      },
      tw::ReadSfDoorsDat);
}

TEST_F(OtherDropTest, GtUserFixtures) {
  RunTable(
      {
          // Trailing blanks are trimmed before the last five characters are taken.
          {"gtuser/sysop.bbs",
           kAfternoon,
           {{"DropKind", "9"},
            {"SecurityLevel", "52"},
            {"FirstName", "JOHN"},
            {"LastName", "SMITH"},
            {"UserName", "JOHN SMITH"},
            {"IsSysop", "1"},
            {"PortSpeed", "19200"},
            {"ConnectSpeed", "2400"},
            {"LocalMode", "0"},
            {"Graphics", "-1"},
            {"LastCallDate", "05-17-96"},
            {"LogonTime", "13:50"},
            {"LogonMinute", "830"},
            {"MinutesLeft", "45"},
            {"LocalDisplay", "-1"},
            {"TimesOn", "0"}}},
          // The call began at 23:50 and the clock says 00:10: 20 minutes used, not -1420.
          {"gtuser/midnight.bbs",
           {0, 10, 0},
           {{"SecurityLevel", "1"},
            {"LastName", " "},
            {"UserName", "JANE  "},
            {"IsSysop", "0"},
            {"ConnectSpeed", "LOCAL"},
            {"LocalMode", "1"},
            {"PortSpeed", ""},
            {"Graphics", "0"},
            {"LogonMinute", "1430"},
            {"MinutesLeft", "80"}}},
          // The date is searched for from two past the blank before it, so a
          // second blank there does not shift the fields.
          {"gtuser/dateblank.bbs",
           kAfternoon,
           {{"SecurityLevel", "51"}, {"LastCallDate", "05-15-96"}, {"MinutesLeft", "35"}}},
          {"gtuser/plain.bbs",
           kAfternoon,
           {{"SecurityLevel", "63"},
            {"UserName", "BOB JONES"},
            {"ConnectSpeed", "2400"},
            {"PortSpeed", ""},
            {"MinutesLeft", "25"}}},
      },
      tw::ReadGtUserBbs);
}

TEST_F(OtherDropTest, GtUserSecurityCharacter) {
  const std::pair<const char*, const char*> rows[] = {{"0", "62"}, {"9", "53"}, {"A", "52"}, {"Z", "27"},
                                                      {"a", "26"}, {"z", "1"},  {"#", "63"}, {"\xE9", "63"}};
  for (const auto& [code, level] : rows) {
    tw::DoorSession x(m);
    x.DropPath = Write("GTUSER.BBS", std::string(code) + " A B C 2400 ANSI 05-17-96 60 60 14:00\r\n");
    tw::ReadGtUserBbs(x);
    ExpectFields(x, {{"SecurityLevel", level}}, std::string("first character ") + code);
  }
}

// The time limits of the line are counted in minutes without a bound of
// their own; what lies beyond the 16-bit minutes left is held at its end.
TEST_F(OtherDropTest, GtUserMinutesLeftSaturate) {
  const std::pair<const char*, const char*> rows[] = {
      {"40000 40000", "32767"}, {"99999 70000", "32767"}, {"32780 32780", "32767"}, {"-40000 60", "-32768"}};
  for (const auto& [limits, left] : rows) {
    tw::DoorSession x(m);
    x.DropPath = Write("GTUSER.BBS", std::string("A JOHN SMITH X 2400 ANSI 05-17-96 ") + limits + " 14:00\r\n");
    tw::ReadGtUserBbs(x);
    ExpectFields(x, {{"MinutesLeft", left}}, limits);
  }
}

// A line without the blanks of every field cannot be taken apart: the error trap.
TEST_F(OtherDropTest, GtUserUnparsableLineIsARunTimeError) {
  for (const char* file : {"gtuser/short.bbs", "gtuser/empty.bbs"}) {
    s->DropPath = DropData(file);
    try {
      tw::ReadGtUserBbs(*s);
      ADD_FAILURE() << file << " was read";
    } catch (const pf::DosError& e) {
      EXPECT_EQ(e.number(), pf::dos::kIllegalFunctionCall) << file;
      EXPECT_EQ(e.location(), tw::getsys_loc::kGtUserBbs) << file;
    }
  }
}

TEST_F(OtherDropTest, TriBbsFixtures) {
  RunTable(
      {
          // Untrimmed lines: the blank after the name stays part of it.
          {"tribbs/full/TRIBBS.SYS",
           kAfternoon,
           {{"DropKind", "10"},
            {"UserRecord", "1"},
            {"IsSysop", "1"},
            {"UserName", "JOHN SMITH "},
            {"FirstName", "JOHN"},
            {"Password", "PASS"},
            {"SecurityLevel", "110"},
            {"ExpertMode", "N"},
            {"AnsiDetected", "-1"},
            {"MinutesLeft", "60"},
            {"VoicePhone", "555-1234"},
            {"City", "SPRINGFIELD"},
            {"BirthDate", "01/02/70"},
            {"NodeNumber", "2"},
            {"ComPort", "1"},
            {"ConnectSpeed", "19200"},
            {"PortSpeed", "38400"},
            {"TriBbsLine15", "L15"},
            {"ErrorCorrected", "-1"},
            {"DorInfoLine1", "MY BBS"},
            {"SysopName", "SYSOP PERSON"},
            {"SysopFirstName", "SYSOP"},
            {"SysopLastName", "PERSON"},
            {"Graphics", "0"},
            {"LocalDisplay", "-1"},
            {"LogonTime", "14:05"},
            {"LogonMinute", "845"},
            {"TimesOn", "1"},
            {"LastCallDate", "01-01-80"}}},
          // LF endings; speeds "0 " and "0" are both local; "y" is not "Y"; a
          // one-word sysop name leaves the configured first and last names.
          {"tribbs/local/TRIBBS.SYS",
           kAfternoon,
           {{"IsSysop", "0"},
            {"UserName", "SYSOP"},
            {"FirstName", ""},
            {"AnsiDetected", "0"},
            {"ConnectSpeed", "LOCAL"},
            {"PortSpeed", "LOCAL"},
            {"ErrorCorrected", "0"},
            {"SysopName", "SYSOP"},
            {"SysopFirstName", "CFGFIRST"},
            {"SysopLastName", "CFGLAST"}}},
      },
      tw::ReadTriBbsSys);
}

}  // namespace
