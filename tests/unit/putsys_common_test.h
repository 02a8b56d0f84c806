// What the drop-file write-back tests share: a session on a fake clock set to
// the end of the session the fixtures describe, a scratch directory, and the
// fixtures of tests/testdata/putsys (bbs/: as the BBS wrote them, back/: as
// the door must write them back).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "door/session.h"
#include "platform/machine/fake_clock.h"
#include "platform/machine/machine.h"

namespace tw::putsys_test {

// Binary mode keeps CR LF pairs and NULs as they are on disk. A file that cannot be opened gives
// an empty string, the same as an empty file.
inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

// Replaces whatever the file held. The stream is closed on return, so a read that follows sees the
// new bytes; a failed write is not reported here.
inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// Takes a path below putsys, such as "bbs/DOOR.SYS". A misspelt name gives an empty string and no
// error of its own.
inline std::string Fixture(const std::string& rel) {
  return ReadBytes(std::filesystem::path(TACKWALL_TESTDATA) / "putsys" / rel);
}

// The lines of a text file that ends every line with CR LF.
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
  // An empty file gives no lines, and "a\r\n\r\n" gives "a" and "".
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      // The marker keeps an unterminated last line from comparing equal to a terminated one:
      // "a\r\nb" gives "a" and "b<no CR LF>".
      lines.push_back(bytes.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(bytes.substr(at, end - at));
    // Steps over both bytes of the line end. When that was the end of the file the loop stops, so
    // no empty line is added after the last CR LF.
    at = end + 2;
  }
  return lines;
}

// The session each reader leaves after reading the bbs/ fixture of its
// format (its drop file at `path`).
inline void AsReadDoorSys(DoorSession& s, const std::string& path) {
  // These functions assign fields and reset nothing else. A session that goes through several
  // formats in one test keeps what an earlier format set and a later one does not.
  s.format = tw::DropFormat::kDoorSys;
  s.DropPath = path;
  s.line.ComPortText = "COM2:";
  s.line.ComPort = 2;
  // The speed is held twice, as the drop file's own text and as the session's connect speed. A
  // test that changes one leaves the other as it was.
  s.doorsys.SpeedText = s.line.ConnectSpeed = "19200";
  s.doorsys.DataBits = 8;
  s.line.NodeNumber = 3;
  s.line.PortSpeed = "38400";
  s.sysop.LocalDisplay = true;
  s.sysop.PrinterOn = false;
  s.sysop.PageBell = true;
  s.sysop.CallerAlarm = false;
  s.caller.UserName = "ALICE MORROW";
  s.caller.City = "Dunmore, PA";
  s.caller.VoicePhone = "717-555-0101";
  s.caller.DataPhone = "717-555-0199";
  s.caller.Password = "SECRET";
  s.caller.SecurityLevel = 110;
  s.caller.TimesOn = 42;
  s.caller.LastCallDate = "05-17-96";
  // The same time as MinutesLeft below, as text in seconds: 30 * 60 = 1800.
  s.doorsys.SecondsLeft = "1800";
  s.supervision.MinutesLeft = 30;
  s.term.GraphicsText = "GR";
  s.term.Graphics = true;
  s.caller.PageLength = 24;
  s.caller.ExpertMode = "N";
  s.caller.Conferences = "1,2,3";
  s.caller.ExitConference = "2";
  s.caller.ExpirationDate = "12/31/99";
  s.caller.UserRecord = 7;
  s.caller.Protocol = "Z";
  s.caller.Uploads = 12;
  s.caller.Downloads = 34;
  s.caller.DailyDownloadK = 100;
  s.caller.DailyDownloadLimitK = 5000;
  s.caller.BirthDate = "01/02/70";
  s.doorsys.MainDirectory = "C:\\BBS\\MAIN";
  s.doorsys.GenDirectory = "C:\\BBS\\GEN";
  s.doorsys.SysopName = "PAT SYSOP";
  s.caller.Alias = "Ali";
  s.doorsys.EventTime = "02:00";
  s.line.ErrorCorrected = true;
  s.term.AnsiNgMode = "Y";
  s.bbs.RecordLockingText = "Y";
  s.doorsys.DefaultColor = 7;
  s.doorsys.TimeCredits = 15;
  s.caller.LastScanDate = "05/16/96";
  s.supervision.LogonTime = "14:05";
  // Minutes since midnight, 845, which must agree with LogonTime "14:05".
  s.supervision.LogonMinute = 14 * 60 + 5;
  s.doorsys.LastCallTime = "13:10";
  s.doorsys.DailyFileLimit = 50;
  s.caller.FilesToday = 3;
  s.caller.UploadK = 2048;
  s.caller.DownloadK = 4096;
  s.caller.Comment = "Likes boards";
  s.doorsys.DoorsOpened = 4;
}

// MinutesUsed starts at 12 here, the figure to which SessionEnd adds the 10 minutes in the door.
inline void AsReadCallInfoBbs(DoorSession& s, const std::string& path) {
  s.format = tw::DropFormat::kCallInfoBbs;
  s.DropPath = path;
  s.caller.UserName = "ALICE MORROW";
  s.line.ConnectSpeed = "19200";
  s.caller.City = "Dunmore, PA";
  s.caller.SecurityLevel = 110;
  s.supervision.MinutesLeft = 30;
  s.term.GraphicsText = "COLOR";
  s.term.Graphics = true;
  s.caller.Password = "SECRET";
  s.caller.UserRecord = 7;
  s.supervision.MinutesUsed = 12;
  s.callinfo.Line10 = "3";
  // The text of the file and the session's logon time are separate fields that start out equal.
  s.callinfo.LogonText = s.supervision.LogonTime = "14:05";
  s.caller.Conferences = "1,2";
  s.caller.FilesToday = 3;
  s.caller.DailyDownloadLimitK = 5000;
  s.caller.DailyDownloadK = 100;
  s.callinfo.Line16 = 3600;
  s.caller.VoicePhone = "717-555-0101";
  // The last call is kept in two forms: with slashes in the callinfo part, and with dashes in the
  // caller's part as in the other formats that set it.
  s.callinfo.LastCallText = "05/17/96";
  s.caller.LastCallDate = "05-17-96";
  s.caller.ExpertMode = "N";
  s.caller.Protocol = "Z";
  s.caller.LastScanDate = "05/16/96";
  s.caller.TimesOn = 42;
  s.caller.PageLength = 24;
  s.callinfo.Line24 = "1";
  s.caller.Uploads = 12;
  s.caller.Downloads = 34;
  s.callinfo.Line27 = "8";
  s.callinfo.Line28 = "NORMAL";
  s.line.ComPortText = "COM2";
  s.line.ComPort = 2;
  s.caller.BirthDate = "01/02/70";
  s.line.PortSpeed = "38400";
  s.callinfo.Line32 = "V.42";
  s.callinfo.Line33 = "MNP5";
  s.line.ErrorCorrected = true;
  s.callinfo.Line34 = "ON";
  s.line.NodeNumber = 3;
  s.callinfo.Line36 = "X";
  s.sysop.LocalDisplay = true;
}

// USERINFO.DAT is read after the DOOR.SYS beside it.
inline void AsReadUserInfoDat(DoorSession& s, const std::string& path) {
  // This call also sets the format to DOOR.SYS, so the format has to be assigned after it. The
  // path it stores is the one passed in, that of USERINFO.DAT.
  AsReadDoorSys(s, path);
  s.format = tw::DropFormat::kUserInfoDat;
  // From here on come the values of USERINFO.DAT itself, laid over those of DOOR.SYS. Where both
  // give a field, such as the name or the speed, the two agree.
  s.caller.UserName = "ALICE MORROW";
  s.line.ConnectSpeed = "19200";
  s.callinfo.Line27 = "8";
  s.term.AnsiNgMode = "Y";
  s.line.ErrorCorrected = true;
  s.callinfo.LogonText = s.supervision.LogonTime = "14:05";
  s.callinfo.Line10 = "3";
  s.supervision.MinutesLeft = 30;
  s.userinfo.Line9 = "TACK";
  s.userinfo.Line10 = 24;
  s.userinfo.Line11 = 1;
  s.userinfo.Line12 = "NOTES";
  s.userinfo.Line13 = 2;
  s.callinfo.Line36 = "X";
  s.caller.Alias = "Ali";
  s.userinfo.Line16 = "PLAIN";
  // This value and the next are above 65535, so a writer that cut them to 16 bits would not
  // reproduce the fixture.
  s.userinfo.Line17 = 70000;
  s.userinfo.Line18 = 80000;
  s.caller.LastScanDate = "05/16/96";
}

// The caller's name is held in three fields here, first, last and joined. The sysop's name goes
// into the dorinfo part as two halves.
inline void AsReadDorInfoDef(DoorSession& s, const std::string& path) {
  s.format = tw::DropFormat::kDorInfoDef;
  s.DropPath = path;
  s.dorinfo.BbsName = "TACK BBS";
  s.dorinfo.SysopFirstName = "PAT";
  s.dorinfo.SysopLastName = "SYSOP";
  s.line.ComPortText = "COM2";
  s.line.ComPort = 2;
  s.dorinfo.SpeedLine = "19200 BAUD,N,8,1";
  // One speed serves for both the connect and the port speed, the number at the head of SpeedLine;
  // DOOR.SYS and CALLINFO.BBS have 38400 as a separate port speed.
  s.line.ConnectSpeed = s.line.PortSpeed = "19200";
  s.bbs.RecordLockingText = "0";
  s.caller.FirstName = "ALICE";
  s.caller.LastName = "MORROW";
  s.caller.UserName = "ALICE MORROW";
  s.caller.City = "Dunmore, PA";
  s.term.GraphicsText = "1";
  s.term.Graphics = true;
  s.caller.SecurityLevel = 110;
  s.supervision.MinutesLeft = 30;
  s.dorinfo.Line13 = "-1";
  s.line.NodeNumber = 1;
  s.sysop.LocalDisplay = true;
  s.caller.TimesOn = 1;
  s.caller.LastCallDate = "01-01-80";
}

// The first name is set beside the full name, but no last name is.
inline void AsReadSfDoorsDat(DoorSession& s, const std::string& path) {
  s.format = tw::DropFormat::kSfDoorsDat;
  s.DropPath = path;
  s.caller.UserRecord = 7;
  s.caller.UserName = "ALICE MORROW";
  s.caller.Password = "SECRET";
  s.caller.FirstName = "ALICE";
  s.line.ConnectSpeed = "19200";
  s.line.ComPort = 2;
  s.supervision.MinutesLeft = 30;
  s.sfdoors.Line8 = 3600;
  s.sfdoors.Line9 = "TACK";
  s.sfdoors.Line10 = "TRUE";
  s.term.AnsiDetected = s.term.Graphics = true;
  s.caller.SecurityLevel = 110;
  s.caller.Uploads = 12;
  s.caller.Downloads = 34;
  s.sfdoors.Line14 = 60;
  // Seconds since midnight: 14 * 3600 + 5 * 60 = 50700, the same moment as LogonTime.
  s.sfdoors.LogonSeconds = 50700;
  // The minute has no leading zero in this format, where the others have "14:05".
  s.supervision.LogonTime = "14:5";
  // 1800 seconds, in step with the 30 in MinutesLeft.
  s.sfdoors.Line16 = 30 * 60;
  s.sfdoors.Line17 = "FALSE";
  s.sfdoors.Line18 = "TRUE";
  s.sfdoors.Line19 = "FALSE";
  s.sfdoors.Line20 = "0";
  s.line.ErrorCorrected = true;
  s.sfdoors.Line22 = "C:\\BBS\\UP";
  s.sfdoors.Line23 = "0";
  s.line.NodeNumber = 3;
  s.sfdoors.Line25 = 900;
  s.caller.FilesToday = 3;
  s.caller.DailyDownloadLimitK = 5000;
  s.caller.DailyDownloadK = 100;
  s.caller.UploadK = 2048;
  s.caller.DownloadK = 4096;
  s.caller.VoicePhone = "717-555-0101";
  s.caller.City = "Dunmore, PA";
  s.dorinfo.Line13 = "-1";
  s.sysop.LocalDisplay = true;
  s.caller.TimesOn = 1;
}

// The sysop's name goes into the bbs part here, whole and in halves, and not into the doorsys or
// dorinfo fields the other formats use.
inline void AsReadTriBbsSys(DoorSession& s, const std::string& path) {
  s.format = tw::DropFormat::kTriBbsSys;
  s.DropPath = path;
  s.caller.UserRecord = 7;
  // The blank at the end belongs to the value, as does the one at the start of Line15. The other
  // formats hold the name without it.
  s.caller.UserName = "ALICE MORROW ";
  s.caller.FirstName = "ALICE";
  s.caller.Password = "SECRET";
  s.caller.SecurityLevel = 110;
  s.caller.ExpertMode = "N";
  s.term.AnsiDetected = true;
  s.supervision.MinutesLeft = 30;
  s.caller.VoicePhone = "717-555-0101";
  s.caller.City = "Dunmore, PA";
  s.caller.BirthDate = "01/02/70";
  s.line.NodeNumber = 3;
  s.line.ComPort = 2;
  s.line.ConnectSpeed = "19200";
  s.line.PortSpeed = "38400";
  s.tribbs.Line15 = " TACK";
  s.line.ErrorCorrected = true;
  s.dorinfo.BbsName = "TACK BBS";
  s.bbs.SysopName = "PAT SYSOP";
  s.bbs.SysopFirstName = "PAT";
  s.bbs.SysopLastName = "SYSOP";
  s.sysop.LocalDisplay = true;
  s.caller.TimesOn = 1;
}

// PCBOARD.SYS and the caller's record (record 2 of PCBUSERS) as the
// PCBOARD.SYS reader leaves them.
inline void AsReadPcBoardSys(DoorSession& s, const std::string& pcboard_sys, const std::string& users) {
  s.format = tw::DropFormat::kPcBoardSys;
  s.DropPath = pcboard_sys;
  // The raw record is held beside the fields taken from it. It comes from the same fixture that
  // PutBbsFiles puts on disk, so session and file agree.
  s.pcboard.PcbSysRecord = Fixture("bbs/PCBOARD.SYS");
  s.sysop.LocalDisplay = true;
  s.sysop.PrinterOn = false;
  s.sysop.PageBell = true;
  s.sysop.CallerAlarm = false;
  s.sysop.SysopNext = "";
  s.line.ErrorCorrected = true;
  s.term.GraphicsText = "Y";
  s.term.Graphics = true;
  s.pcboard.SysFlag12 = "A";
  s.line.PortSpeed = "38400";
  s.line.ConnectSpeed = "19200";
  s.caller.UserRecord = 2;
  s.caller.FirstName = "ALICE";
  s.caller.Password = "SECRET";
  s.supervision.LogonMinute = 14 * 60 + 5;
  s.supervision.MinutesUsed = 12;
  s.supervision.LogonTime = "14:05";
  s.sfdoors.Line14 = 60;
  // Held in bytes, while the file has whole kilobytes: 40960 here stands for 40 there.
  s.pcboard.SysBytes63 = 40 * 1024;
  s.caller.ExitConference = "1";
  s.pcboard.SysText80 = "  12";
  s.caller.UserName = "ALICE MORROW";
  s.supervision.MinutesLeft = 30;
  s.line.NodeNumber = 3;
  s.line.ComPort = 2;
  s.pcboard.PcbUsersPath = users;
  // Records are 400 bytes long and counted from 1, so record 2 starts at (2 - 1) * 400 = 400. It
  // has to match UserRecord above.
  s.pcboard.PcbUserRecord = Fixture("bbs/PCBUSERS").substr(400, 400);
  s.caller.City = "DUNMORE, PA";
  s.caller.DataPhone = "717-555-0199";
  s.caller.VoicePhone = "717-555-0101";
  s.caller.LastCallDate = "05-17-96";
  s.caller.ExpertMode = "N";
  s.caller.Protocol = "Z";
  // This date and the expiration date stay in the user file's YYMMDD order, while LastCallDate is
  // already turned into MM-DD-YY.
  s.caller.LastScanDate = "960516";
  s.caller.SecurityLevel = 110;
  s.caller.TimesOn = 42;
  s.caller.PageLength = 24;
  s.caller.Uploads = 12;
  s.caller.Downloads = 34;
  // The 12 characters are padded to 30, blanks included.
  s.caller.Comment = "Likes boards" + std::string(18, ' ');
  s.caller.DailyMinutesUsed = 95;
  s.caller.ExpirationDate = "991231";
}

// The USERS.SYS entry: PCBOARD.SYS without the rows only its own reader
// takes, three rows of the user record, and the USERS.SYS header (`fixture`
// names the header's bbs/ file).
inline void AsReadUsersSys(DoorSession& s, const std::string& users_sys, const std::string& users,
                           const std::string& fixture) {
  // Comes first because the lines below replace some of what it sets: the format, the minutes
  // used, SysText80 and the comment. DropPath is the USERS.SYS path passed through it.
  AsReadPcBoardSys(s, users_sys, users);
  s.format = tw::DropFormat::kUsersSys;
  s.supervision.MinutesUsed = 0;
  s.pcboard.SysText80 = "";
  std::string header = Fixture("bbs/" + fixture);
  // The version is the header's first two bytes, low byte first: DC 05 gives 0x05DC, 1500. The
  // casts to unsigned keep a byte of 0x80 or more from spreading its sign over the high half.
  s.pcboard.UsersSysVersion =
      static_cast<int16_t>(static_cast<uint8_t>(header[0]) | static_cast<uint8_t>(header[1]) << 8);
  // The version decides the layout: from 1500 on the header has 285 bytes, below that 258.
  s.pcboard.UsersSysHeader = header.substr(0, s.pcboard.UsersSysVersion >= 1500 ? 285 : 258);
  // Without the padding that the PCBOARD.SYS session keeps.
  s.caller.Comment = "Likes boards";
  s.pcboard.UsersLong154 = 123456;
  s.userinfo.Line10 = 3;
  s.pcboard.UsersLong228 = 7000;
  s.pcboard.UsersLong232 = 8000;
  s.pcboard.UsersByte236 = 9;
  s.pcboard.UsersLong250 = 1111;
  s.pcboard.MessagesLeft = 2222;
  // The shorter layout leaves the alias empty, so that no alias from an earlier pass of a loop
  // remains.
  s.caller.Alias = s.pcboard.UsersSysVersion >= 1500 ? "Ali" : "";
}

// Gives each test its own session, clock and directory. The order is to put the files, call one of
// the AsRead functions, change the session and then write back, since the AsRead functions
// overwrite such changes.
class PutSysTest : public ::testing::Test {
 protected:
  PutSysTest() {
    // The members are built before this body runs, so the session already exists, made from m,
    // when the clock and the environment are put in.
    m.clock = &clock;
    // Each variable reads as empty, so the environment of the machine running the tests has no
    // influence.
    m.getenv = [](const std::string&) { return std::string(); };
    // 22 minutes after the logon at 14:05, in step with the MinutesUsed that SessionEnd sets.
    clock.Set({5, 17, 1996}, {14, 27, 40});
    std::random_device rd;
    // The random part keeps test processes that run at the same time out of each other's files.
    dir = std::filesystem::temp_directory_path() / ("tw-putsys-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
  }
  ~PutSysTest() override {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  std::string Bytes(const std::string& name) const { return ReadBytes(dir / name); }
  void Put(const std::string& name, const std::string& bytes) const { WriteBytes(dir / name, bytes); }
  std::vector<std::string> Lines(const std::string& name) const { return CrLfLines(Bytes(name)); }

  // The session the fixtures describe: 30 minutes left at the start, 10
  // minutes in the door, the sysop's Up arrow once; as DoorRecomputeTime
  // leaves it before the write-back.
  void SessionEnd() {
    // Call this after the AsRead function, which sets MinutesLeft and in some formats MinutesUsed.
    // The figures belong together: an adjustment of -5 gives five minutes more, so 30 + 5 - 10 =
    // 25 are left, and 12 + 10 = 22 are used.
    s.supervision.MinutesLeft = 30;
    s.supervision.TimeAdjust = -5;
    s.supervision.MinutesInDoor = 10;
    s.supervision.TimeLeft = 25;
    s.supervision.MinutesUsed = 22;
  }

  // The order of these members matters. The session is built from the machine, which points to the
  // clock, and destruction runs the other way round, so both outlive the session.
  pf::FakeClock clock;
  pf::Machine m;
  DoorSession s{m};
  std::filesystem::path dir;
};

}  // namespace tw::putsys_test
