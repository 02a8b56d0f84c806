// TRIBBS.SYS: 18 lines, not trimmed except where the table trims.
//
// Untrimmed lines keep their trailing blanks in the texts the write-back
// returns (a blank after the name stays part of UserName). The "0" tests of
// the two speed lines look at the line without trailing blanks: a "0 " would
// otherwise be taken for a speed and a local session for a remote one, and
// the write-back writes the same "0" for it.
#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/text.h"

namespace tw {

void ReadTriBbsSys(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kTriBbsSys);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] {
    const auto l = getsys::ReadLineTable(s.DropPath, 18, false);
    getsys::ReadInt16(s, &DoorSession::UserRecord, l[1]);
    s.IsSysop = s.UserRecord == 1 ? 1 : 0;
    s.UserName = l[2];
    if (size_t b = l[2].find(' '); b != std::string::npos) s.FirstName = l[2].substr(0, b);
    s.Password = l[3];
    s.SecurityLevel = IntValue(l[4]);
    s.ExpertMode = Trim(l[5]);
    s.AnsiDetected = Trim(l[6]) == "Y" ? -1 : 0;
    getsys::SetMinutesLeft(s, IntValue(l[7]));
    s.VoicePhone = l[8];
    s.City = l[9];
    s.BirthDate = l[10];
    getsys::ReadInt16(s, &DoorSession::NodeNumber, l[11]);
    getsys::ReadInt16(s, &DoorSession::ComPort, l[12]);
    s.ConnectSpeed = TrimRight(l[13]) == "0" ? "LOCAL" : l[13];
    s.PortSpeed = TrimRight(l[14]) == "0" ? s.ConnectSpeed : l[14];
    s.TriBbsLine15 = l[15];
    s.ErrorCorrected = Trim(l[16]) == "Y" ? -1 : 0;
    s.DorInfoLine1 = l[17];
    s.SysopName = Trim(l[18]);
    if (size_t b = s.SysopName.find(' '); b != std::string::npos) {
      s.SysopFirstName = s.SysopName.substr(0, b);
      s.SysopLastName = s.SysopName.substr(b + 1);
    }
  });
  s.LocalDisplay = -1;
  getsys::LogonFromClock(s);
  s.TimesOn = 1;
  s.LastCallDate = "01-01-80";
}

}  // namespace tw
