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

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << bytes;
}

inline std::string Fixture(const std::string& rel) {
  return ReadBytes(std::filesystem::path(TACKWALL_TESTDATA) / "putsys" / rel);
}

// The lines of a text file that ends every line with CR LF.
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The session each reader leaves after reading the bbs/ fixture of its
// format (its drop file at `path`).
inline void AsReadDoorSys(DoorSession& s, const std::string& path) {
  s.DropKind = 3;
  s.DropPath = path;
  s.ComPortText = "COM2:";
  s.ComPort = 2;
  s.DropSpeedText = s.ConnectSpeed = "19200";
  s.DataBits = 8;
  s.NodeNumber = 3;
  s.PortSpeed = "38400";
  s.LocalDisplay = -1;
  s.PrinterOn = 0;
  s.PageBell = -1;
  s.CallerAlarm = 0;
  s.UserName = "ALICE MORROW";
  s.City = "Dunmore, PA";
  s.VoicePhone = "717-555-0101";
  s.DataPhone = "717-555-0199";
  s.Password = "SECRET";
  s.SecurityLevel = 110;
  s.TimesOn = 42;
  s.LastCallDate = "05-17-96";
  s.SecondsLeftText = "1800";
  s.MinutesLeft = 30;
  s.GraphicsText = "GR";
  s.Graphics = -1;
  s.PageLength = 24;
  s.ExpertMode = "N";
  s.Conferences = "1,2,3";
  s.ExitConference = "2";
  s.ExpirationDate = "12/31/99";
  s.UserRecord = 7;
  s.Protocol = "Z";
  s.Uploads = 12;
  s.Downloads = 34;
  s.DailyDownloadK = 100;
  s.DailyDownloadLimitK = 5000;
  s.BirthDate = "01/02/70";
  s.MainDirectory = "C:\\BBS\\MAIN";
  s.GenDirectory = "C:\\BBS\\GEN";
  s.DropSysopName = "PAT SYSOP";
  s.Alias = "Ali";
  s.EventTime = "02:00";
  s.ErrorCorrected = 1;
  s.AnsiNgMode = "Y";
  s.RecordLockingText = "Y";
  s.DefaultColor = 7;
  s.TimeCredits = 15;
  s.LastScanDate = "05/16/96";
  s.LogonTime = "14:05";
  s.LogonMinute = 14 * 60 + 5;
  s.LastCallTime = "13:10";
  s.DailyFileLimit = 50;
  s.FilesToday = 3;
  s.UploadK = 2048;
  s.DownloadK = 4096;
  s.Comment = "Likes boards";
  s.DoorsOpened = 4;
}

inline void AsReadCallInfoBbs(DoorSession& s, const std::string& path) {
  s.DropKind = 4;
  s.DropPath = path;
  s.UserName = "ALICE MORROW";
  s.ConnectSpeed = "19200";
  s.City = "Dunmore, PA";
  s.SecurityLevel = 110;
  s.MinutesLeft = 30;
  s.GraphicsText = "COLOR";
  s.Graphics = -1;
  s.Password = "SECRET";
  s.UserRecord = 7;
  s.MinutesUsed = 12;
  s.CallInfoLine10 = "3";
  s.LogonTimeText = s.LogonTime = "14:05";
  s.Conferences = "1,2";
  s.FilesToday = 3;
  s.DailyDownloadLimitK = 5000;
  s.DailyDownloadK = 100;
  s.CallInfoLine16 = 3600;
  s.VoicePhone = "717-555-0101";
  s.LastCallDateText = "05/17/96";
  s.LastCallDate = "05-17-96";
  s.ExpertMode = "N";
  s.Protocol = "Z";
  s.LastScanDate = "05/16/96";
  s.TimesOn = 42;
  s.PageLength = 24;
  s.CallInfoLine24 = "1";
  s.Uploads = 12;
  s.Downloads = 34;
  s.CallInfoLine27 = "8";
  s.CallInfoLine28 = "NORMAL";
  s.ComPortText = "COM2";
  s.ComPort = 2;
  s.BirthDate = "01/02/70";
  s.PortSpeed = "38400";
  s.CallInfoLine32 = "V.42";
  s.CallInfoLine33 = "MNP5";
  s.ErrorCorrected = -1;
  s.CallInfoLine34 = "ON";
  s.NodeNumber = 3;
  s.CallInfoLine36 = "X";
  s.LocalDisplay = -1;
}

// USERINFO.DAT is read after the DOOR.SYS beside it.
inline void AsReadUserInfoDat(DoorSession& s, const std::string& path) {
  AsReadDoorSys(s, path);
  s.DropKind = 8;
  s.UserName = "ALICE MORROW";
  s.ConnectSpeed = "19200";
  s.CallInfoLine27 = "8";
  s.AnsiNgMode = "Y";
  s.ErrorCorrected = 1;
  s.LogonTimeText = s.LogonTime = "14:05";
  s.CallInfoLine10 = "3";
  s.MinutesLeft = 30;
  s.UserInfoLine9 = "TACK";
  s.UserInfoLine10 = 24;
  s.UserInfoLine11 = 1;
  s.UserInfoLine12 = "NOTES";
  s.UserInfoLine13 = 2;
  s.CallInfoLine36 = "X";
  s.Alias = "Ali";
  s.UserInfoLine16 = "PLAIN";
  s.UserInfoLine17 = 70000;
  s.UserInfoLine18 = 80000;
  s.LastScanDate = "05/16/96";
}

inline void AsReadDorInfoDef(DoorSession& s, const std::string& path) {
  s.DropKind = 6;
  s.DropPath = path;
  s.DorInfoLine1 = "TACK BBS";
  s.DorInfoLine2 = "PAT";
  s.DorInfoLine3 = "SYSOP";
  s.ComPortText = "COM2";
  s.ComPort = 2;
  s.DorInfoLine5 = "19200 BAUD,N,8,1";
  s.ConnectSpeed = s.PortSpeed = "19200";
  s.RecordLockingText = "0";
  s.FirstName = "ALICE";
  s.LastName = "MORROW";
  s.UserName = "ALICE MORROW";
  s.City = "Dunmore, PA";
  s.GraphicsText = "1";
  s.Graphics = -1;
  s.SecurityLevel = 110;
  s.MinutesLeft = 30;
  s.DorInfoLine13 = "-1";
  s.NodeNumber = 1;
  s.LocalDisplay = -1;
  s.TimesOn = 1;
  s.LastCallDate = "01-01-80";
}

inline void AsReadSfDoorsDat(DoorSession& s, const std::string& path) {
  s.DropKind = 7;
  s.DropPath = path;
  s.UserRecord = 7;
  s.UserName = "ALICE MORROW";
  s.Password = "SECRET";
  s.FirstName = "ALICE";
  s.ConnectSpeed = "19200";
  s.ComPort = 2;
  s.MinutesLeft = 30;
  s.SfDoorsLine8 = 3600;
  s.SfDoorsLine9 = "TACK";
  s.SfDoorsLine10 = "TRUE";
  s.AnsiDetected = s.Graphics = -1;
  s.SecurityLevel = 110;
  s.Uploads = 12;
  s.Downloads = 34;
  s.SfDoorsLine14 = 60;
  s.LogonSeconds = 50700;
  s.LogonTime = "14:5";
  s.SfDoorsLine16 = 30 * 60;
  s.SfDoorsLine17 = "FALSE";
  s.SfDoorsLine18 = "TRUE";
  s.SfDoorsLine19 = "FALSE";
  s.SfDoorsLine20 = "0";
  s.ErrorCorrected = 1;
  s.SfDoorsLine22 = "C:\\BBS\\UP";
  s.SfDoorsLine23 = "0";
  s.NodeNumber = 3;
  s.SfDoorsLine25 = 900;
  s.FilesToday = 3;
  s.DailyDownloadLimitK = 5000;
  s.DailyDownloadK = 100;
  s.UploadK = 2048;
  s.DownloadK = 4096;
  s.VoicePhone = "717-555-0101";
  s.City = "Dunmore, PA";
  s.DorInfoLine13 = "-1";
  s.LocalDisplay = -1;
  s.TimesOn = 1;
}

inline void AsReadTriBbsSys(DoorSession& s, const std::string& path) {
  s.DropKind = 10;
  s.DropPath = path;
  s.UserRecord = 7;
  s.UserName = "ALICE MORROW ";
  s.FirstName = "ALICE";
  s.Password = "SECRET";
  s.SecurityLevel = 110;
  s.ExpertMode = "N";
  s.AnsiDetected = -1;
  s.MinutesLeft = 30;
  s.VoicePhone = "717-555-0101";
  s.City = "Dunmore, PA";
  s.BirthDate = "01/02/70";
  s.NodeNumber = 3;
  s.ComPort = 2;
  s.ConnectSpeed = "19200";
  s.PortSpeed = "38400";
  s.TriBbsLine15 = " TACK";
  s.ErrorCorrected = -1;
  s.DorInfoLine1 = "TACK BBS";
  s.SysopName = "PAT SYSOP";
  s.SysopFirstName = "PAT";
  s.SysopLastName = "SYSOP";
  s.LocalDisplay = -1;
  s.TimesOn = 1;
}

// PCBOARD.SYS and the caller's record (record 2 of PCBUSERS) as the
// PCBOARD.SYS reader leaves them.
inline void AsReadPcBoardSys(DoorSession& s, const std::string& pcboard_sys, const std::string& users) {
  s.DropKind = 1;
  s.DropPath = pcboard_sys;
  s.PcbSysRecord = Fixture("bbs/PCBOARD.SYS");
  s.LocalDisplay = -1;
  s.PrinterOn = 0;
  s.PageBell = -1;
  s.CallerAlarm = 0;
  s.SysopNext = "";
  s.ErrorCorrected = 1;
  s.GraphicsText = "Y";
  s.Graphics = -1;
  s.PcbSysFlag12 = "A";
  s.PortSpeed = "38400";
  s.ConnectSpeed = "19200";
  s.UserRecord = 2;
  s.FirstName = "ALICE";
  s.Password = "SECRET";
  s.LogonMinute = 14 * 60 + 5;
  s.MinutesUsed = 12;
  s.LogonTime = "14:05";
  s.SfDoorsLine14 = 60;
  s.PcbSysBytes63 = 40 * 1024;
  s.ExitConference = "1";
  s.PcbSysText80 = "  12";
  s.UserName = "ALICE MORROW";
  s.MinutesLeft = 30;
  s.NodeNumber = 3;
  s.ComPort = 2;
  s.PcbUsersPath = users;
  s.PcbUserRecord = Fixture("bbs/PCBUSERS").substr(400, 400);
  s.City = "DUNMORE, PA";
  s.DataPhone = "717-555-0199";
  s.VoicePhone = "717-555-0101";
  s.LastCallDate = "05-17-96";
  s.ExpertMode = "N";
  s.Protocol = "Z";
  s.LastScanDate = "960516";
  s.SecurityLevel = 110;
  s.TimesOn = 42;
  s.PageLength = 24;
  s.Uploads = 12;
  s.Downloads = 34;
  s.Comment = "Likes boards" + std::string(18, ' ');
  s.DailyMinutesUsed = 95;
  s.ExpirationDate = "991231";
}

// The USERS.SYS entry: PCBOARD.SYS without the rows only its own reader
// takes, three rows of the user record, and the USERS.SYS header (`fixture`
// names the header's bbs/ file).
inline void AsReadUsersSys(DoorSession& s, const std::string& users_sys, const std::string& users,
                           const std::string& fixture) {
  AsReadPcBoardSys(s, users_sys, users);
  s.DropKind = 2;
  s.MinutesUsed = 0;
  s.PcbSysText80 = "";
  std::string header = Fixture("bbs/" + fixture);
  s.UsersSysVersion = static_cast<int16_t>(static_cast<uint8_t>(header[0]) | static_cast<uint8_t>(header[1]) << 8);
  s.UsersSysHeader = header.substr(0, s.UsersSysVersion >= 1500 ? 285 : 258);
  s.Comment = "Likes boards";
  s.UsersSysLong154 = 123456;
  s.UserInfoLine10 = 3;
  s.UsersSysLong228 = 7000;
  s.UsersSysLong232 = 8000;
  s.UsersSysByte236 = 9;
  s.UsersSysLong250 = 1111;
  s.UsersSysLong254 = 2222;
  s.Alias = s.UsersSysVersion >= 1500 ? "Ali" : "";
}

class PutSysTest : public ::testing::Test {
 protected:
  PutSysTest() {
    m.clock = &clock;
    m.getenv = [](const std::string&) { return std::string(); };
    clock.Set({5, 17, 1996}, {14, 27, 40});
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("tw-putsys-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
  }
  ~PutSysTest() override {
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
    s.MinutesLeft = 30;
    s.TimeAdjust = -5;
    s.MinutesInDoor = 10;
    s.TimeLeft = 25;
    s.MinutesUsed = 22;
  }

  pf::FakeClock clock;
  pf::Machine m;
  DoorSession s{m};
  std::filesystem::path dir;
};

}  // namespace tw::putsys_test
