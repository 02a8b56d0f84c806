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
      x.bbs.SysopFirstName = "CFGFIRST";  // as the configuration file left them
      x.bbs.SysopLastName = "CFGLAST";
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
           {{"format", "6"},
            {"dorinfo.BbsName", "MY BBS"},
            {"dorinfo.SysopFirstName", "SYSOP"},
            {"dorinfo.SysopLastName", "PERSON"},
            {"line.ComPortText", "COM1"},
            {"line.ComPort", "1"},
            {"line.LocalMode", "false"},
            {"caller.IsSysop", "false"},
            {"dorinfo.SpeedLine", "2400 BAUD,N,8,1"},
            {"line.ConnectSpeed", "2400"},
            {"line.PortSpeed", "2400"},
            {"bbs.RecordLockingText", "0"},
            {"caller.FirstName", "JOHN"},
            {"caller.LastName", "SMITH"},
            {"caller.UserName", "JOHN SMITH"},
            {"caller.City", "SPRINGFIELD"},
            {"term.GraphicsText", "1"},
            {"term.Graphics", "true"},
            {"caller.SecurityLevel", "110"},
            {"supervision.MinutesLeft", "60"},
            {"dorinfo.Line13", "EXTRA"},
            {"line.NodeNumber", "3"},
            {"sysop.LocalDisplay", "true"},
            {"supervision.LogonTime", "14:05"},
            {"supervision.LogonMinute", "845"},
            {"caller.TimesOn", "1"},
            {"caller.LastCallDate", "01-01-80"}}},
          // LF endings, 12 lines, COM0: local and the sysop; DORINFO.DEF is node 1.
          {"dorinfo/local/DORINFO.DEF",
           {0, 7, 0},
           {{"line.ComPort", "0"},
            {"line.LocalMode", "true"},
            {"caller.IsSysop", "true"},
            {"line.ConnectSpeed", "LOCAL"},
            {"line.PortSpeed", "LOCAL"},
            {"term.Graphics", "false"},
            {"line.NodeNumber", "1"},
            {"dorinfo.Line13", ""},
            {"supervision.LogonTime", "00:07"},
            {"supervision.LogonMinute", "7"}}},
          // A speed line without a blank sets no speed; graphics "2" is graphics.
          {"dorinfo/nobaud/DORINFO2.DEF",
           kAfternoon,
           {{"line.ComPort", "2"},
            {"line.LocalMode", "false"},
            {"line.ConnectSpeed", ""},
            {"line.PortSpeed", ""},
            {"dorinfo.SpeedLine", "9600"},
            {"term.Graphics", "true"},
            {"line.NodeNumber", "2"}}},
      },
      tw::ReadDorInfoDef);
}

TEST_F(OtherDropTest, SfDoorsFixtures) {
  RunTable(
      {
          {"sfdoors/full/SFDOORS.DAT",
           kAfternoon,
           {{"format", "7"},
            {"sysop.LocalDisplay", "true"},
            {"caller.LastCallDate", "05-17-96"},
            {"caller.TimesOn", "1"},
            {"caller.UserRecord", "17"},
            {"caller.IsSysop", "false"},
            {"caller.UserName", "JOHN SMITH"},
            {"caller.Password", "PASS"},
            {"caller.FirstName", "JOHN"},
            {"line.ConnectSpeed", "19200"},
            {"line.ComPort", "2"},
            {"supervision.MinutesLeft", "60"},
            {"sfdoors.Line8", "123"},
            {"sfdoors.Line9", "LINE9"},
            {"sfdoors.Line10", "TRUE"},
            {"term.AnsiDetected", "true"},
            {"term.Graphics", "true"},
            {"caller.SecurityLevel", "110"},
            {"caller.Uploads", "5"},
            {"caller.Downloads", "6"},
            {"sfdoors.Line14", "7"},
            {"sfdoors.LogonSeconds", "32700"},
            {"supervision.LogonTime", "9:5"},
            {"supervision.LogonMinute", "845"},
            {"sfdoors.Line16", "1800"},
            {"sfdoors.Line17", "L17"},
            {"sfdoors.Line18", "L18"},
            {"sfdoors.Line19", "L19"},
            {"sfdoors.Line20", "L20"},
            {"line.ErrorCorrected", "true"},
            {"sfdoors.Line22", "L22"},
            {"sfdoors.Line23", "L23"},
            {"line.NodeNumber", "4"},
            {"sfdoors.Line25", "250"},
            {"caller.FilesToday", "3"},
            {"caller.DailyDownloadLimitK", "2048"},
            {"caller.DailyDownloadK", "100"},
            {"caller.UploadK", "512"},
            {"caller.DownloadK", "1024"},
            {"caller.VoicePhone", "555-1234"},
            {"caller.City", "SPRINGFIELD"},
            {"dorinfo.Line13", "L33"}}},
          // LF endings, 20 lines: speed 0 is LOCAL, logon second 0 is 0:0.
          {"sfdoors/short/SFDOORS.DAT",
           kAfternoon,
           {{"line.ConnectSpeed", "LOCAL"},
            {"term.AnsiDetected", "false"},
            {"term.Graphics", "false"},
            {"supervision.LogonTime", "0:0"},
            {"supervision.LogonMinute", "845"},
            {"line.ErrorCorrected", "false"},
            {"line.NodeNumber", "0"},
            {"caller.City", ""},
            {"dorinfo.Line13", ""}}},
      },
      tw::ReadSfDoorsDat);
}

TEST_F(OtherDropTest, GtUserFixtures) {
  RunTable(
      {
          // Trailing blanks are trimmed before the last five characters are taken.
          {"gtuser/sysop.bbs",
           kAfternoon,
           {{"format", "9"},
            {"caller.SecurityLevel", "52"},
            {"caller.FirstName", "JOHN"},
            {"caller.LastName", "SMITH"},
            {"caller.UserName", "JOHN SMITH"},
            {"caller.IsSysop", "true"},
            {"line.PortSpeed", "19200"},
            {"line.ConnectSpeed", "2400"},
            {"line.LocalMode", "false"},
            {"term.Graphics", "true"},
            {"caller.LastCallDate", "05-17-96"},
            {"supervision.LogonTime", "13:50"},
            {"supervision.LogonMinute", "830"},
            {"supervision.MinutesLeft", "45"},
            {"sysop.LocalDisplay", "true"},
            {"caller.TimesOn", "0"}}},
          // The call began at 23:50 and the clock says 00:10: 20 minutes used, not -1420.
          {"gtuser/midnight.bbs",
           {0, 10, 0},
           {{"caller.SecurityLevel", "1"},
            {"caller.LastName", " "},
            {"caller.UserName", "JANE  "},
            {"caller.IsSysop", "false"},
            {"line.ConnectSpeed", "LOCAL"},
            {"line.LocalMode", "true"},
            {"line.PortSpeed", ""},
            {"term.Graphics", "false"},
            {"supervision.LogonMinute", "1430"},
            {"supervision.MinutesLeft", "80"}}},
          // The date is searched for from two past the blank before it, so a
          // second blank there does not shift the fields.
          {"gtuser/dateblank.bbs",
           kAfternoon,
           {{"caller.SecurityLevel", "51"}, {"caller.LastCallDate", "05-15-96"}, {"supervision.MinutesLeft", "35"}}},
          {"gtuser/plain.bbs",
           kAfternoon,
           {{"caller.SecurityLevel", "63"},
            {"caller.UserName", "BOB JONES"},
            {"line.ConnectSpeed", "2400"},
            {"line.PortSpeed", ""},
            {"supervision.MinutesLeft", "25"}}},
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
    ExpectFields(x, {{"caller.SecurityLevel", level}}, std::string("first character ") + code);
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
    ExpectFields(x, {{"supervision.MinutesLeft", left}}, limits);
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
           {{"format", "10"},
            {"caller.UserRecord", "1"},
            {"caller.IsSysop", "true"},
            {"caller.UserName", "JOHN SMITH "},
            {"caller.FirstName", "JOHN"},
            {"caller.Password", "PASS"},
            {"caller.SecurityLevel", "110"},
            {"caller.ExpertMode", "N"},
            {"term.AnsiDetected", "true"},
            {"supervision.MinutesLeft", "60"},
            {"caller.VoicePhone", "555-1234"},
            {"caller.City", "SPRINGFIELD"},
            {"caller.BirthDate", "01/02/70"},
            {"line.NodeNumber", "2"},
            {"line.ComPort", "1"},
            {"line.ConnectSpeed", "19200"},
            {"line.PortSpeed", "38400"},
            {"tribbs.Line15", "L15"},
            {"line.ErrorCorrected", "true"},
            {"dorinfo.BbsName", "MY BBS"},
            {"bbs.SysopName", "SYSOP PERSON"},
            {"bbs.SysopFirstName", "SYSOP"},
            {"bbs.SysopLastName", "PERSON"},
            {"term.Graphics", "false"},
            {"sysop.LocalDisplay", "true"},
            {"supervision.LogonTime", "14:05"},
            {"supervision.LogonMinute", "845"},
            {"caller.TimesOn", "1"},
            {"caller.LastCallDate", "01-01-80"}}},
          // LF endings; speeds "0 " and "0" are both local; "y" is not "Y"; a
          // one-word sysop name leaves the configured first and last names.
          {"tribbs/local/TRIBBS.SYS",
           kAfternoon,
           {{"caller.IsSysop", "false"},
            {"caller.UserName", "SYSOP"},
            {"caller.FirstName", ""},
            {"term.AnsiDetected", "false"},
            {"line.ConnectSpeed", "LOCAL"},
            {"line.PortSpeed", "LOCAL"},
            {"line.ErrorCorrected", "false"},
            {"bbs.SysopName", "SYSOP"},
            {"bbs.SysopFirstName", "CFGFIRST"},
            {"bbs.SysopLastName", "CFGLAST"}}},
      },
      tw::ReadTriBbsSys);
}

}  // namespace
