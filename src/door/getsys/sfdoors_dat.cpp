// SFDOORS.DAT: 33 lines, each trimmed.
#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/text.h"

namespace tw {

void ReadSfDoorsDat(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kSfDoorsDat);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] {
    s.LocalDisplay = -1;
    const std::string today = pf::MmDdYyyy(s.m.clock->Today());
    s.LastCallDate = Left(today, 6) + Right(today, 2);
    getsys::LogonFromClock(s);
    s.TimesOn = 1;

    const auto l = getsys::ReadLineTable(s.DropPath, 33, true);
    getsys::ReadInt16(s, &DoorSession::UserRecord, l[1]);
    s.UserName = l[2];
    s.Password = l[3];
    s.FirstName = l[4];
    s.ConnectSpeed = NumericValue(l[5]) == 0 ? "LOCAL" : l[5];
    getsys::ReadInt16(s, &DoorSession::ComPort, l[6]);
    getsys::SetMinutesLeft(s, IntValue(l[7]));
    s.SfDoorsLine8 = IntValue(l[8]);
    s.SfDoorsLine9 = l[9];
    s.SfDoorsLine10 = l[10];
    if (Upper(l[10]) == "TRUE") s.AnsiDetected = s.Graphics = -1;
    s.SecurityLevel = IntValue(l[11]);
    s.Uploads = IntValue(l[12]);
    s.Downloads = IntValue(l[13]);
    getsys::ReadInt16(s, &DoorSession::SfDoorsLine14, l[14]);
    // Seconds after midnight, shown as h:m without leading zeros (9:5);
    // LogonMinute keeps the clock's value.
    s.LogonSeconds = IntValue(l[15]);
    s.LogonTime = Num(s.LogonSeconds / 3600) + ":" + Num(s.LogonSeconds % 3600 / 60);
    s.SfDoorsLine16 = RoundEven(NumericValue(l[16]) * 60);
    s.SfDoorsLine17 = l[17];
    s.SfDoorsLine18 = l[18];
    s.SfDoorsLine19 = l[19];
    s.SfDoorsLine20 = l[20];
    if (Upper(l[21]) == "TRUE") s.ErrorCorrected = 1;
    s.SfDoorsLine22 = l[22];
    s.SfDoorsLine23 = l[23];
    getsys::ReadInt16(s, &DoorSession::NodeNumber, l[24]);
    s.SfDoorsLine25 = IntValue(l[25]);
    s.FilesToday = IntValue(l[26]);
    s.DailyDownloadLimitK = IntValue(l[27]);
    s.DailyDownloadK = IntValue(l[28]);
    s.UploadK = IntValue(l[29]);
    s.DownloadK = IntValue(l[30]);
    s.VoicePhone = l[31];
    s.City = l[32];
    if (!l[33].empty()) s.DorInfoLine13 = l[33];
  });
}

}  // namespace tw
