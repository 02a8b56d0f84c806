// DOOR.SYS (52 lines) and USERINFO.DAT (19 lines, read after the DOOR.SYS
// beside it), every line trimmed.
//
// Case: the yes/no lines compare exactly ("Y", not "y"), as the write-back
// tables expect; only line 1 ("LOCAL") and line 20 (graphics) are upper-cased
// before the test. The BBS reads back what the door writes, so the reader
// does not widen these rules.
#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/text.h"

namespace tw {

namespace {

// mm/dd/yy or mm/dd/yyyy, any separator: two digits, one character, two
// digits, one character, then two or four digits.
bool IsDropFileDate(std::string_view d) {
  return (d.size() == 8 || d.size() == 10) && IsDigits(d.substr(0, 2), 2) && IsDigits(d.substr(3, 2), 2) &&
         IsDigits(d.substr(6), d.size() - 6);
}

int16_t FlagY(const std::string& line, int16_t yes) { return line == "Y" ? yes : 0; }

}  // namespace

void ReadDoorSys(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kDoorSys);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] {
    const auto l = getsys::ReadLineTable(s.DropPath, 52, true);
    s.ComPortText = Upper(l[1]) == "LOCAL" ? "COM0:" : l[1];
    s.DropSpeedText = s.ConnectSpeed = l[2];
    getsys::ApplyPortRule(s);
    getsys::ReadInt16(s, &DoorSession::DataBits, l[3]);
    getsys::ReadInt16(s, &DoorSession::NodeNumber, l[4]);
    s.PortSpeed = l[5];
    s.LocalDisplay = FlagY(l[6], -1);
    s.PrinterOn = FlagY(l[7], -1);
    s.PageBell = FlagY(l[8], -1);
    s.CallerAlarm = FlagY(l[9], -1);
    s.UserName = l[10];
    s.City = l[11];
    s.VoicePhone = l[12];
    s.DataPhone = l[13];
    s.Password = l[14];
    s.SecurityLevel = IntValue(l[15]);
    getsys::ReadInt16(s, &DoorSession::TimesOn, l[16]);
    // 12/31/95 and 12-31-1995 both become 12-31-95. Anything that is not a
    // date of one of those shapes (a blank line included) stays as read:
    // dashes cut into it would be written back and grow each round.
    if (IsDropFileDate(l[17])) {
      s.LastCallDate = Mid(l[17], 1, 2) + "-" + Mid(l[17], 4, 2) + "-" + Right(l[17], 2);
    } else if (!l[17].empty()) {
      s.LastCallDate = l[17];
    }
    s.SecondsLeftText = l[18];
    getsys::SetMinutesLeft(s, IntValue(l[19]));
    s.GraphicsText = Upper(l[20]);
    s.Graphics = (s.GraphicsText == "GR" || s.GraphicsText == "RIP") ? -1 : 0;
    getsys::ReadInt16(s, &DoorSession::PageLength, l[21]);
    s.ExpertMode = l[22];
    s.Conferences = l[23];
    s.ExitConference = l[24];
    s.ExpirationDate = l[25];
    getsys::ReadInt16(s, &DoorSession::UserRecord, l[26]);
    s.IsSysop = s.UserRecord == 1 ? 1 : 0;
    s.Protocol = l[27];
    s.Uploads = IntValue(l[28]);
    s.Downloads = IntValue(l[29]);
    s.DailyDownloadK = IntValue(l[30]);
    s.DailyDownloadLimitK = IntValue(l[31]);
    s.BirthDate = l[32];
    s.MainDirectory = l[33];
    s.GenDirectory = l[34];
    s.DropSysopName = l[35];
    s.Alias = l[36];
    s.EventTime = l[37];
    s.ErrorCorrected = FlagY(l[38], 1);
    s.AnsiNgMode = l[39];
    s.RecordLockingText = l[40];
    getsys::ReadInt16(s, &DoorSession::DefaultColor, l[41]);
    getsys::ReadInt16(s, &DoorSession::TimeCredits, l[42]);
    s.LastScanDate = l[43];
    s.LogonTime = l[44];
    getsys::ApplyLogonMinuteRule(s);
    s.LastCallTime = l[45];
    s.DailyFileLimit = IntValue(l[46]);
    s.FilesToday = IntValue(l[47]);
    s.UploadK = IntValue(l[48]);
    s.DownloadK = IntValue(l[49]);
    s.Comment = l[50];
    getsys::ReadInt16(s, &DoorSession::DoorsOpened, l[51]);
    if (s.LogonTime.empty()) getsys::LogonFromClock(s);
  });
}

void ReadUserInfoDat(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kUserInfoDat);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] {
    const auto l = getsys::ReadLineTable(s.DropPath, 19, true);
    s.UserName = l[1];
    s.ConnectSpeed = l[2];
    s.CallInfoLine27 = l[3];
    s.AnsiNgMode = l[4];
    s.ErrorCorrected = FlagY(l[5], 1);
    s.LogonTimeText = l[6];
    s.LogonTime = Trim(Left(l[6], 5));
    getsys::ApplyLogonMinuteRule(s);
    s.CallInfoLine10 = l[7];
    getsys::SetMinutesLeft(s, IntValue(l[8]));
    s.UserInfoLine9 = l[9];
    getsys::ReadInt16(s, &DoorSession::UserInfoLine10, l[10]);
    getsys::ReadInt16(s, &DoorSession::UserInfoLine11, l[11]);
    s.UserInfoLine12 = l[12];
    getsys::ReadInt16(s, &DoorSession::UserInfoLine13, l[13]);
    s.CallInfoLine36 = l[14];
    s.Alias = l[15];
    s.UserInfoLine16 = l[16];
    s.UserInfoLine17 = IntValue(l[17]);
    s.UserInfoLine18 = IntValue(l[18]);
    s.LastScanDate = l[19];
  });
}

void ReadUserInfoDatWithDoorSys(DoorSession& s) {
  const std::string userinfo = s.DropPath;
  s.DropPath = DoorSysBeside(userinfo);
  ReadDoorSys(s);
  s.DropPath = userinfo;
  ReadUserInfoDat(s);
}

}  // namespace tw
