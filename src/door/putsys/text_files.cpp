// The text drop files written back: one line per table row, each ended by
// CR LF, the whole file replaced at once.
#include <string>
#include <vector>

#include "door/putsys/fields.h"
#include "door/putsys/putsys.h"
#include "door/text.h"
#include "platform/files/files.h"

namespace tw {

using putsys::AsRead;
using putsys::SignBlank;
using putsys::YesNo;

namespace {

// "0" for a local speed, else the speed as it stands (SFDOORS.DAT, TRIBBS.SYS).
std::string SpeedOrZero(const std::string& speed) { return speed == "LOCAL" ? "0" : speed; }

// TRIBBS.SYS line 14: "0" is read back as the connect speed, so it is
// written only where that is what the port speed is; a port speed of
// "LOCAL" beside another connect speed (a file the BBS did not write that
// way) goes back as it stands.
std::string TriBbsPortSpeed(const DoorSession& s) {
  return s.PortSpeed == "LOCAL" && s.ConnectSpeed != "LOCAL" ? s.PortSpeed : SpeedOrZero(s.PortSpeed);
}

// CALLINFO.BBS line 2: the BBS's speed code. A speed the code table does not
// know (the reader keeps an unknown code such as "6" as the speed) goes back
// as it stands, so the code that was read is written again.
std::string CallInfoSpeedCode(const std::string& speed) {
  static const char* const kCodes[][2] = {{"2400", "0"}, {"300", "1"},   {"1200", "2"},
                                          {"9600", "3"}, {"19200", "4"}, {"LOCAL", "5"}};
  for (const auto& c : kCodes)
    if (speed == c[0]) return c[1];
  return speed;
}

}  // namespace

void WriteDoorSys(DoorSession& s) {
  std::vector<std::string> l = {
      s.ComPortText,
      s.DropSpeedText,
      Num(AsRead(s, &DoorSession::DataBits)),
      Num(AsRead(s, &DoorSession::NodeNumber)),
      s.PortSpeed,
      YesNo(s.LocalDisplay),
      YesNo(s.PrinterOn),
      YesNo(s.PageBell),
      YesNo(s.CallerAlarm),
      s.UserName,  // 10
      s.City,
      s.VoicePhone,
      s.DataPhone,
      s.Password,
      Num(s.SecurityLevel),
      Num(AsRead(s, &DoorSession::TimesOn)),
      s.LastCallDate,
      s.SecondsLeftText,  // as read: the BBS recomputes it from line 19
      Num(putsys::WholeTimeLeft(s)),
      s.GraphicsText,  // 20
      Num(AsRead(s, &DoorSession::PageLength)),
      s.ExpertMode,
      s.Conferences,
      TrimLeft(s.ExitConference),
      s.ExpirationDate,
      Num(AsRead(s, &DoorSession::UserRecord)),
      s.Protocol,
      Num(s.Uploads),
      Num(s.Downloads),
      Num(s.DailyDownloadK),  // 30
      Num(s.DailyDownloadLimitK),
      s.BirthDate,
  };
  // The short forms of the file end after the last directory line given.
  if (!s.MainDirectory.empty()) {
    l.push_back(s.MainDirectory);
    if (!s.GenDirectory.empty()) {
      l.insert(l.end(), {
                            s.GenDirectory,
                            s.DropSysopName,
                            s.Alias,
                            s.EventTime,
                            YesNo(s.ErrorCorrected),
                            s.AnsiNgMode,
                            s.RecordLockingText,  // 40
                            Num(AsRead(s, &DoorSession::DefaultColor)),
                            Num(AsRead(s, &DoorSession::TimeCredits)),
                            s.LastScanDate,
                            s.LogonTime,
                            s.LastCallTime,
                            Num(s.DailyFileLimit),
                            Num(s.FilesToday),
                            Num(s.UploadK),
                            Num(s.DownloadK),
                            s.Comment,  // 50
                            Num(AsRead(s, &DoorSession::DoorsOpened)),
                            Num(s.UsersSysLong254),  // only USERS.SYS fills it: 0 here
                        });
    }
  }
  putsys::ReplaceDropFile(s, s.DropPath, l);
}

void WriteCallInfoBbs(DoorSession& s) {
  putsys::ReplaceDropFile(s, s.DropPath,
                          std::vector<std::string>{
                              s.UserName,
                              CallInfoSpeedCode(s.ConnectSpeed),
                              s.City,
                              Num(s.SecurityLevel),
                              Num(putsys::WholeTimeLeft(s)),
                              s.GraphicsText,
                              s.Password,
                              Num(AsRead(s, &DoorSession::UserRecord)),
                              Num(s.MinutesUsed),
                              s.CallInfoLine10,  // 10
                              s.LogonTimeText,
                              s.Conferences,
                              Num(s.FilesToday),
                              Num(s.DailyDownloadLimitK),
                              Num(s.DailyDownloadK),
                              Num(s.CallInfoLine16),
                              s.VoicePhone,
                              s.LastCallDateText,
                              s.ExpertMode,
                              s.Protocol,  // 20
                              s.LastScanDate,
                              Num(AsRead(s, &DoorSession::TimesOn)),
                              Num(AsRead(s, &DoorSession::PageLength)),
                              s.CallInfoLine24,
                              Num(s.Uploads),
                              Num(s.Downloads),
                              s.CallInfoLine27,
                              s.CallInfoLine28,
                              s.ComPortText,
                              s.BirthDate,  // 30
                              s.PortSpeed,
                              s.CallInfoLine32,
                              s.CallInfoLine33,
                              s.CallInfoLine34,
                              Num(AsRead(s, &DoorSession::NodeNumber)),
                              s.CallInfoLine36,
                          });
}

void WriteUserInfoDat(DoorSession& s) {
  putsys::ReplaceDropFile(s, s.DropPath,
                          std::vector<std::string>{
                              s.UserName,
                              s.ConnectSpeed,
                              s.CallInfoLine27,
                              s.AnsiNgMode,
                              YesNo(s.ErrorCorrected),
                              s.LogonTimeText,
                              s.CallInfoLine10,
                              Num(putsys::WholeTimeLeft(s)),
                              s.UserInfoLine9,
                              Num(AsRead(s, &DoorSession::UserInfoLine10)),  // 10
                              Num(AsRead(s, &DoorSession::UserInfoLine11)),
                              s.UserInfoLine12,
                              Num(AsRead(s, &DoorSession::UserInfoLine13)),
                              s.CallInfoLine36,
                              s.Alias,
                              s.UserInfoLine16,
                              Num(s.UserInfoLine17),
                              Num(s.UserInfoLine18),
                              Trim(s.LastScanDate),
                          });
}

void WriteDorInfoDef(DoorSession& s) {
  std::vector<std::string> l = {
      Trim(s.DorInfoLine1),
      s.DorInfoLine2,
      s.DorInfoLine3,
      IsOn(s.LocalMode) ? "COM0" : s.ComPortText,
      s.DorInfoLine5,
      s.RecordLockingText,
      s.FirstName,
      s.LastName,
      s.City,
      s.GraphicsText,  // 10
      SignBlank(s.SecurityLevel),
      SignBlank(putsys::WholeTimeLeft(s)),
  };
  if (!s.DorInfoLine13.empty()) l.push_back(s.DorInfoLine13);
  putsys::ReplaceDropFile(s, s.DropPath, l);
}

void WriteSfDoorsDat(DoorSession& s) {
  std::vector<std::string> l = {
      Num(AsRead(s, &DoorSession::UserRecord)),
      s.UserName,
      s.Password,
      s.FirstName,
      SpeedOrZero(s.ConnectSpeed),
      Num(AsRead(s, &DoorSession::ComPort)),
      Num(putsys::WholeTimeLeft(s)),
      Num(s.SfDoorsLine8),
      s.SfDoorsLine9,
      s.SfDoorsLine10,  // 10
      Num(s.SecurityLevel),
      Num(s.Uploads),
      Num(s.Downloads),
      Num(AsRead(s, &DoorSession::SfDoorsLine14)),
      Num(s.LogonSeconds),
      Num(s.SfDoorsLine16 / 60),  // kept in seconds, written in minutes as read
      s.SfDoorsLine17,
      s.SfDoorsLine18,
      s.SfDoorsLine19,
      s.SfDoorsLine20,  // 20
      IsOn(s.ErrorCorrected) ? "TRUE" : "FALSE",
      s.SfDoorsLine22,
      s.SfDoorsLine23,
      Num(AsRead(s, &DoorSession::NodeNumber)),
      Num(s.SfDoorsLine25),
      Num(s.FilesToday),
      Num(s.DailyDownloadLimitK),
      Num(s.DailyDownloadK),
      Num(s.UploadK),
      Num(s.DownloadK),  // 30
      s.VoicePhone,
      s.City,
  };
  if (!s.DorInfoLine13.empty()) l.push_back(s.DorInfoLine13);
  putsys::ReplaceDropFile(s, s.DropPath, l);
}

void WriteTriBbsSys(DoorSession& s) {
  putsys::ReplaceDropFile(s, s.DropPath,
                          std::vector<std::string>{
                              Num(AsRead(s, &DoorSession::UserRecord)),
                              s.UserName,
                              s.Password,
                              Num(s.SecurityLevel),
                              s.ExpertMode,
                              YesNo(s.AnsiDetected),
                              Num(putsys::WholeTimeLeft(s)),
                              s.VoicePhone,
                              s.City,
                              s.BirthDate,  // 10
                              Num(AsRead(s, &DoorSession::NodeNumber)),
                              Num(AsRead(s, &DoorSession::ComPort)),
                              SpeedOrZero(s.ConnectSpeed),
                              TriBbsPortSpeed(s),
                              s.TriBbsLine15,
                              YesNo(s.ErrorCorrected),
                              s.DorInfoLine1,
                              s.SysopName,
                          });
}

}  // namespace tw
