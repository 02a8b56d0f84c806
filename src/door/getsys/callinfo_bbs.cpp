// CALLINFO.BBS: 36 lines, each trimmed; lines 31 to 36 count only when not empty.
#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/text.h"

namespace tw {

using getsys::Int16Value;

namespace {

// Line 2's speed codes; any other text stays as it is (the write-back returns it).
std::string SpeedFromCode(const std::string& code) {
  static const char* const kSpeeds[] = {"2400", "300", "1200", "9600", "19200", "LOCAL"};
  if (code.size() == 1 && code[0] >= '0' && code[0] <= '5') return kSpeeds[code[0] - '0'];
  return code;
}

}  // namespace

void ReadCallInfoBbs(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kCallInfoBbs);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] {
    const auto l = getsys::ReadLineTable(s.DropPath, 36, true);
    s.UserName = l[1];
    s.ConnectSpeed = SpeedFromCode(l[2]);
    if (s.ConnectSpeed == "LOCAL") s.LocalMode = 1;
    s.City = l[3];
    s.SecurityLevel = IntValue(l[4]);
    getsys::SetMinutesLeft(s, IntValue(l[5]));
    s.GraphicsText = l[6];
    s.Graphics = l[6] == "COLOR" ? -1 : 0;
    s.Password = l[7];
    getsys::ReadInt16(s, &DoorSession::UserRecord, l[8]);
    s.IsSysop = s.UserRecord == 1 ? 1 : 0;
    s.MinutesUsed = Int16Value(l[9]);
    s.CallInfoLine10 = l[10];
    s.LogonTimeText = l[11];
    s.LogonTime = Trim(Left(l[11], 5));
    getsys::ApplyLogonMinuteRule(s);
    s.Conferences = l[12];
    s.FilesToday = IntValue(l[13]);
    s.DailyDownloadLimitK = IntValue(l[14]);
    s.DailyDownloadK = IntValue(l[15]);
    s.CallInfoLine16 = IntValue(l[16]);
    s.VoicePhone = l[17];
    s.LastCallDateText = l[18];
    s.LastCallDate = Left(l[18], 8);
    for (char& c : s.LastCallDate)
      if (c == '/') c = '-';
    s.ExpertMode = l[19];
    s.Protocol = l[20];
    s.LastScanDate = l[21];
    getsys::ReadInt16(s, &DoorSession::TimesOn, l[22]);
    getsys::ReadInt16(s, &DoorSession::PageLength, l[23]);
    s.CallInfoLine24 = l[24];
    s.Uploads = IntValue(l[25]);
    s.Downloads = IntValue(l[26]);
    s.CallInfoLine27 = l[27];
    s.CallInfoLine28 = l[28];
    if (Upper(l[28]) == "LOCAL") {
      s.ConnectSpeed = "LOCAL";
      s.LocalMode = 1;
    }
    s.ComPortText = l[29];
    getsys::ApplyPortRule(s);
    s.BirthDate = l[30];

    s.NodeNumber = 1;
    if (!l[31].empty()) s.PortSpeed = l[31];
    if (!l[32].empty()) s.CallInfoLine32 = l[32];
    if (!l[33].empty()) {
      s.CallInfoLine33 = l[33];
      if (l[33].find("MNP") != std::string::npos) s.ErrorCorrected = -1;
    }
    if (!l[34].empty()) s.CallInfoLine34 = l[34];
    if (!l[35].empty()) {
      getsys::ReadInt16(s, &DoorSession::NodeNumber, l[35]);
      if (s.NodeNumber < 1) s.NodeNumber = 1;
    }
    if (!l[36].empty()) s.CallInfoLine36 = l[36];
    s.LocalDisplay = -1;
  });
}

}  // namespace tw
