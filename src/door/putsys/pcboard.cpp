// The PCBoard files written back: the caller's record of the user file, the
// PCBOARD.SYS record and the USERS.SYS header. Each starts from the buffer
// read at start-up, so bytes the door does not know go back as they came.
#include <string>

#include "door/putsys/fields.h"
#include "door/putsys/putsys.h"
#include "door/text.h"
#include "platform/files.h"

namespace tw {

using putsys::PutByte;
using putsys::PutChars;
using putsys::PutInt16;
using putsys::PutInt32;

namespace {

constexpr int kUserRecordLength = 400;
constexpr size_t kPcbSysLength = 128;

// A buffer as read, brought to its record length (NULs past what was read).
std::string Sized(const std::string& buffer, size_t length) {
  std::string r = buffer;
  r.resize(length, '\0');
  return r;
}

// A -1/0 flag in the PCBOARD.SYS form: the two characters "-1", or " 0".
std::string PcbFlag(int32_t flag) { return putsys::SignBlank(IsOn(flag) ? -1 : 0); }

}  // namespace

std::string PcBoardSysBesideUsersSys(std::string_view users_sys_path) {
  size_t keep = users_sys_path.size() > 9 ? users_sys_path.size() - 9 : 0;
  return std::string(users_sys_path.substr(0, keep)) + "PCBOARD.SYS";
}

std::string YymmddFromDate(std::string_view d) { return Right(d, 2) + Left(d, 2) + Mid(d, 4, 2); }

int32_t DayNumberOfYymmdd(std::string_view d) {
  static const int kDaysBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int64_t y = 1900 + IntValue(Mid(d, 1, 2));
  int32_t m = IntValue(Mid(d, 3, 2));
  int32_t day = IntValue(Mid(d, 5, 2));
  int64_t n = (y * 36525 - 69397500) / 100 + day + (m >= 1 && m <= 12 ? kDaysBefore[m] : 0);
  return static_cast<int32_t>(n);
}

void WritePcbUserRecord(DoorSession& s) {
  std::string r = Sized(s.PcbUserRecord, kUserRecordLength);
  PutChars(r, 25, 24, s.City);
  PutChars(r, 61, 13, s.DataPhone);
  PutChars(r, 74, 13, s.VoicePhone);
  PutChars(r, 87, 6, YymmddFromDate(s.LastCallDate));
  PutChars(r, 98, 1, s.ExpertMode);
  PutChars(r, 99, 1, s.Protocol);
  PutChars(r, 101, 6, s.LastScanDate);
  PutByte(r, 107, s.SecurityLevel, "security level");
  PutInt16(r, 108, s.TimesOn);
  PutByte(r, 110, s.PageLength, "page length");
  PutInt16(r, 111, s.Uploads);
  PutInt16(r, 113, s.Downloads);
  PutChars(r, 123, 30, s.Comment);
  PutChars(r, 185, 6, s.ExpirationDate);
  if (s.UserRecord < 1) {
    throw pf::DosError(pf::dos::kBadRecordNumber, "user record " + std::to_string(s.UserRecord));
  }
  // The caller's record goes back only where it was read: a user file that
  // has gone missing, or no longer reaches that far, is an error and never
  // gets a record made up for it.
  if (!pf::FileExists(s.PcbUsersPath))
    pf::TextReader missing(s.PcbUsersPath);  // throws 53, or 76 without its directory
  // The user file is the BBS's user database, shared by every node: only
  // this caller's record is written, in place, while the file is locked, so
  // a record another node writes meanwhile is kept.
  pf::RecordFile users(s.PcbUsersPath, kUserRecordLength);
  users.Lock();
  if (s.UserRecord > users.Count()) {
    throw pf::DosError(pf::dos::kBadRecordNumber, "user record " + std::to_string(s.UserRecord));
  }
  users.Write(s.UserRecord, r);
  users.Sync();
  users.Unlock();
  s.PcbUserRecord = r;
}

void WritePcBoardSys(DoorSession& s) {
  std::string r = Sized(s.PcbSysRecord, kPcbSysLength);
  PutChars(r, 0, 2, PcbFlag(s.LocalDisplay));
  PutChars(r, 2, 2, PcbFlag(s.PrinterOn));
  PutChars(r, 4, 2, PcbFlag(s.PageBell));
  PutChars(r, 6, 2, PcbFlag(s.CallerAlarm));
  PutChars(r, 8, 1, s.SysopNext);
  PutChars(r, 11, 1, s.GraphicsText);
  PutChars(r, 12, 1, s.PcbSysFlag12);
  PutInt16(r, 54, s.MinutesUsed);
  PutInt16(r, 63, s.PcbSysBytes63 / 1024);
  if (s.DropKind == 1) PutChars(r, 80, 4, Trim(s.PcbSysText80));
  PutInt16(r, 109, s.TimeLeft);
  putsys::ReplaceFirstRecord(s.DropKind == 2 ? PcBoardSysBesideUsersSys(s.DropPath) : s.DropPath, r, s.PcbSysFileBytes);
  s.PcbSysRecord = r;
}

void WriteUsersSysHeader(DoorSession& s) {
  const bool long_form = s.UsersSysVersion >= 1500;
  std::string r = Sized(s.UsersSysHeader, long_form ? 285 : 258);
  r[39] = 1;
  PutChars(r, 134, 6, pf::HhMm(s.m.clock->Time()));
  PutChars(r, 141, 1, s.Protocol);
  PutInt16(r, 145, s.SecurityLevel);
  PutByte(r, 149, s.PageLength, "page length");
  PutInt16(r, 150, s.Uploads);
  PutInt16(r, 152, s.Downloads);
  PutInt32(r, 154, s.UsersSysLong154);
  // The sysop's time keys count as minutes used today: 5 more minutes given
  // is 5 fewer used.
  PutInt16(r, 220, static_cast<int32_t>(s.DailyMinutesUsed) + s.TimeAdjust);
  PutInt16(r, 222, DayNumberOfYymmdd(s.ExpirationDate));
  PutInt16(r, 226, s.UserInfoLine10);
  PutInt32(r, 228, s.UsersSysLong228);
  PutInt32(r, 232, s.UsersSysLong232);
  PutByte(r, 236, s.UsersSysByte236, "USERS.SYS byte 236");
  PutInt32(r, 250, s.UsersSysLong250);
  PutInt32(r, 254, s.UsersSysLong254);
  // The alias switch at 258 stays as read. Behind a switch "0" the alias
  // bytes mean nothing to the door (it read no alias there), so they go back
  // as they were instead of being blanked.
  if (long_form && r[258] != '0') PutChars(r, 259, 26, s.Alias);
  putsys::ReplaceFirstRecord(s.DropPath, r, s.UsersSysFileBytes);
  s.UsersSysHeader = r;
}

}  // namespace tw
