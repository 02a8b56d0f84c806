// The PCBoard entry points: PCBOARD.SYS alone, or USERS.SYS with the
// PCBOARD.SYS beside it; both then read PCBOARD.DAT and the caller's record
// of the PCBoard user file.
//
// Binary files are read whole. A file that ends inside a record reads as NUL
// bytes past its end, as DOS gave them, and the file's own bytes are kept
// beside the record so the write-back writes back no more and no less.
#include "door/door.h"
#include "door/end.h"
#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/text.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace tw {

using getsys::ByteAt;
using getsys::Field;
using getsys::Int16At;
using getsys::Int32At;
using getsys::NulsToBlanks;

namespace {

constexpr size_t kPcbSysLength = 128, kUserLength = 400, kUsersSysShort = 258, kUsersSysLong = 285;

std::string Text(const std::string& rec, size_t offset, size_t width) { return Trim(Field(rec, offset, width)); }
// A text field the BBS may have padded with NULs instead of blanks.
std::string NulPaddedText(const std::string& rec, size_t offset, size_t width) {
  return Trim(NulsToBlanks(Field(rec, offset, width)));
}
int16_t Flag(const std::string& rec, size_t offset, int16_t yes) { return Field(rec, offset, 2) == "-1" ? yes : 0; }

std::string BesideUsersSys(const std::string& users_sys, const char* name);

// The PCBOARD.SYS record; `own` adds the rows only the PCBOARD.SYS entry
// uses (the USERS.SYS entry takes name and password from USERS.SYS).
void ApplyPcbSysRecord(DoorSession& s, bool own) {
  const std::string& r = s.PcbSysRecord;
  s.PortSpeed = Text(r, 13, 5);
  s.ConnectSpeed = Upper(Text(r, 18, 5));
  // No connect speed: the program ends at once, without a message. A record
  // that ended before the field (NULs there) has no speed either.
  if (Trim(NulsToBlanks(s.ConnectSpeed)).empty()) {
    DoorNoteFailure(s, pf::FileSubject(own ? s.DropPath : BesideUsersSys(s.DropPath, "PCBOARD.SYS")),
                    "no connect speed");
    throw SessionEnd{0};
  }

  s.LocalDisplay = Flag(r, 0, -1);
  s.PrinterOn = Flag(r, 2, -1);
  s.PageBell = Flag(r, 4, -1);
  s.CallerAlarm = Flag(r, 6, -1);
  s.SysopNext = Text(r, 8, 1);
  s.ErrorCorrected = Flag(r, 9, 1);
  const bool graphics = r[11] == 'Y';  // exactly "Y": a "y" is "N", and the write-back says so
  s.GraphicsText = graphics ? "Y" : "N";
  s.Graphics = graphics ? -1 : 0;
  s.PcbSysFlag12 = Field(r, 12, 1);
  s.UserRecord = Int16At(r, 23);
  s.IsSysop = s.UserRecord == 1 ? 1 : 0;
  s.FirstName = Text(r, 25, 15);
  s.LogonMinute = Int16At(r, 52);  // as the BBS counted it, not from LogonTime
  s.LogonTime = Field(r, 56, 5);
  s.SfDoorsLine14 = Int16At(r, 61);
  s.PcbSysBytes63 = static_cast<int32_t>(Int16At(r, 63)) * 1024;
  s.ExitConference = Field(r, 65, 1);
  s.MinutesLeft = Int16At(r, 109);
  s.NodeNumber = ByteAt(r, 111);                     // a binary byte: 3 is node 3
  s.ComPort = getsys::Int16Value(Field(r, 125, 1));  // a character: "1" is port 1
  if (own) {
    s.Password = Text(r, 40, 12);
    s.MinutesUsed = Int16At(r, 54);
    s.PcbSysText80 = Field(r, 80, 4);
    s.UserName = Text(r, 84, 25);
  }
}

// The file of the given name in USERS.SYS's directory (the path without its
// last nine characters).
std::string BesideUsersSys(const std::string& users_sys, const char* name) {
  return getsys::Left(users_sys, users_sys.size() > 9 ? users_sys.size() - 9 : 0) + name;
}

void ApplyUsersSysHeader(DoorSession& s) {
  const std::string& h = s.UsersSysHeader;
  s.UsersSysVersion = Int16At(h, 0);
  s.UserName = NulPaddedText(h, 40, 26);
  s.City = NulPaddedText(h, 66, 25);
  s.Password = NulPaddedText(h, 91, 13);
  s.DataPhone = Text(h, 104, 14);
  s.VoicePhone = Text(h, 118, 14);
  s.ExpertMode = ByteAt(h, 140) == 1 ? "Y" : "N";
  s.Protocol = Field(h, 141, 1);
  s.SecurityLevel = Int16At(h, 145);
  s.TimesOn = Int16At(h, 147);
  s.PageLength = ByteAt(h, 149);
  s.Uploads = Int16At(h, 150);
  s.Downloads = Int16At(h, 152);
  s.UsersSysLong154 = Int32At(h, 154);
  s.Comment = NulPaddedText(h, 158, 31);
  s.DailyMinutesUsed = Int16At(h, 220);
  s.UserInfoLine10 = Int16At(h, 226);
  s.UsersSysLong228 = Int32At(h, 228);
  s.UsersSysLong232 = Int32At(h, 232);
  s.UsersSysByte236 = ByteAt(h, 236);
  s.UsersSysLong250 = Int32At(h, 250);
  s.UsersSysLong254 = Int32At(h, 254);
  if (h.size() == kUsersSysLong) s.Alias = Field(h, 258, 1) == "0" ? "" : NulPaddedText(h, 259, 26);
}

}  // namespace

void ReadPcBoardSys(DoorSession& s) {
  s.DropKind = 1;
  DropFileExists(s, s.DropPath, getsys_loc::kPcBoardSys);
  getsys::AtLocation(getsys_loc::kPcBoardSys, [&] {
    s.PcbSysFileBytes = pf::ReadFileBytes(s.DropPath);
    s.PcbSysRecord = Field(s.PcbSysFileBytes, 0, kPcbSysLength);
    ApplyPcbSysRecord(s, true);
    ReadPcbDat(s);
    ReadPcbUserRecord(s);
  });
}

void ReadUsersSys(DoorSession& s) {
  s.DropKind = 2;
  getsys::AtLocation(getsys_loc::kUsersSys, [&] {
    const std::string pcb_sys = BesideUsersSys(s.DropPath, "PCBOARD.SYS");
    if (pf::FileExists(pcb_sys)) s.PcbSysFileBytes = pf::ReadFileBytes(pcb_sys);
    if (s.PcbSysFileBytes.size() < kPcbSysLength) {
      s.m.screen.Bell();
      s.m.screen.Write("Error reading PCBOARD.SYS\r\n");
      s.m.WaitSeconds(4, true);
      DoorNoteFailure(s, pf::FileSubject(pcb_sys), "missing or shorter than its 128-byte record");
      throw SessionEnd{0};
    }
    s.PcbSysRecord = s.PcbSysFileBytes.substr(0, kPcbSysLength);
    ApplyPcbSysRecord(s, false);
    ReadPcbDat(s);
    ReadPcbUserRecord(s);

    // Never made up: a USERS.SYS that is not there stops through the error trap.
    if (!pf::FileExists(s.DropPath))
      throw pf::DosError(pf::dos::kFileNotFound, s.DropPath, 0, pf::FileSubject(s.DropPath));
    s.UsersSysFileBytes = pf::ReadFileBytes(s.DropPath);
    const bool long_layout = Int16At(s.UsersSysFileBytes, 0) >= 1500;
    s.UsersSysHeader = Field(s.UsersSysFileBytes, 0, long_layout ? kUsersSysLong : kUsersSysShort);
    ApplyUsersSysHeader(s);
  });
}

void ReadPcbDat(DoorSession& s) {
  s.PcbDatPath = s.m.getenv ? s.m.getenv("PCBDAT") : std::string();
  if (s.PcbDatPath.empty()) {
    if (s.DropKind == 1) {
      const std::string p = Trim(s.DropPath);
      s.PcbDatPath = getsys::Left(p, p.size() > 3 ? p.size() - 3 : 0) + "DAT";
    } else {
      s.PcbDatPath = BesideUsersSys(s.DropPath, "PCBOARD.DAT");
    }
  }
  pf::TextReader in(s.PcbDatPath);
  for (int n = 1; n <= 119; ++n) {
    const std::string line = in.ReadLineOrFail();  // a shorter file is error 62
    if (n == 29) {
      // A DOS file name ends at its last non-blank, so trailing blanks are dropped.
      s.PcbUsersPath = Trim(line);
    } else if (n == 30) {
      s.PcbDatLine30 = line;
    } else if (n == 78) {
      if ((s.SysopNext.empty() || s.SysopNext == " ") && NumericValue(line) == -1) s.SysopNext = "X";
    }
  }
}

void ReadPcbUserRecord(DoorSession& s) {
  // The door writes this record back into the BBS's user file, so it never
  // reads one that is not there: no file, or no such record, stops the door.
  const std::string users_file = pf::FileSubject(s.PcbUsersPath);
  if (!pf::FileExists(s.PcbUsersPath)) throw pf::DosError(pf::dos::kFileNotFound, s.PcbUsersPath, 0, users_file);
  if (s.UserRecord < 1)
    throw pf::DosError(pf::dos::kBadRecordNumber, s.PcbUsersPath + ": record below 1", 0, users_file);
  {
    pf::RecordFile users(s.PcbUsersPath, static_cast<int>(kUserLength));
    if (s.UserRecord > users.Count())
      throw pf::DosError(pf::dos::kBadRecordNumber, s.PcbUsersPath + ": record past the end", 0, users_file);
    s.PcbUserRecord = users.Read(s.UserRecord);
  }
  const std::string& u = s.PcbUserRecord;
  const std::string yymmdd = Text(u, 87, 6);
  s.LastCallDate = getsys::Mid(yymmdd, 3, 2) + "-" + getsys::Mid(yymmdd, 5, 2) + "-" + getsys::Mid(yymmdd, 1, 2);
  s.LastScanDate = Field(u, 101, 6);
  s.ExpirationDate = Field(u, 185, 6);
  if (s.DropKind != 1) return;
  s.City = Text(u, 25, 24);
  s.DataPhone = Text(u, 61, 13);
  s.VoicePhone = Text(u, 74, 13);
  s.ExpertMode = Field(u, 98, 1);
  s.Protocol = Field(u, 99, 1);
  s.SecurityLevel = ByteAt(u, 107);
  s.TimesOn = Int16At(u, 108);
  s.PageLength = ByteAt(u, 110);
  s.Uploads = Int16At(u, 111);
  s.Downloads = Int16At(u, 113);
  s.Comment = Field(u, 123, 30);
  s.DailyMinutesUsed = Int16At(u, 183);
}

}  // namespace tw
