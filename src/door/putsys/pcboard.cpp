// The PCBoard files written back: the caller's record of the user file, the
// PCBOARD.SYS record and the USERS.SYS header. Each starts from the buffer
// read at start-up, so bytes the door does not know go back as they came.
#include <string>
#include <type_traits>
#include <variant>

#include "door/drop_formats.h"
#include "door/pcboard_records.h"
#include "door/putsys/fields.h"
#include "door/putsys/putsys.h"
#include "door/text.h"
#include "platform/files/files.h"

namespace tw {

using putsys::PutByte;
using putsys::PutChars;
using putsys::PutInt16;
using putsys::PutInt32;

using pcboard::RecordField;
using pcboard::Type;

namespace {

// A buffer as read, brought to its record length (NULs past what was read).
std::string Sized(const std::string& buffer, size_t length) {
  std::string r = buffer;
  r.resize(length, '\0');
  return r;
}

void PutText(std::string& r, const RecordField& f, const std::string& text) {
  if (f.type == Type::kTrimmedChars) {
    PutChars(r, f.offset, f.width, Trim(text));
  } else if (f.type == Type::kYymmdd) {
    // A date read from the field goes back as yymmdd; what was no date there
    // goes back as read.
    const bool date = text.size() == 8 && IsDigits(Left(text, 2), 2) && IsDigits(Mid(text, 4, 2), 2) &&
                      IsDigits(Right(text, 2), 2) && text[2] == '-' && text[5] == '-';
    PutChars(r, f.offset, f.width, date ? YymmddFromDate(text) : text);
  } else {
    PutChars(r, f.offset, f.width, text);
  }
}

void PutNumber(std::string& r, const RecordField& f, int64_t v) {
  switch (f.type) {
    case Type::kFlag:  // "-1" or " 0"
      PutChars(r, f.offset, 2, putsys::SignBlank(v != 0 ? -1 : 0));
      break;
    case Type::kByte:
      PutByte(r, f.offset, v, "offset " + std::to_string(f.offset) + ":");
      break;
    case Type::kInt16:
      PutInt16(r, f.offset, v);
      break;
    case Type::kKilobytes:
      PutInt16(r, f.offset, v / 1024);
      break;
    case Type::kInt32:
      PutInt32(r, f.offset, v);
      break;
    default:  // kNumberText
      PutChars(r, f.offset, f.width, Num(v));
  }
}

// The fields of the record that the session's entry writes back.
void WriteFields(const DoorSession& s, std::string& record, std::span<const RecordField> fields) {
  const uint8_t entry = pcboard::EntryOf(s);
  for (const RecordField& f : fields) {
    if ((f.write & entry) == 0) continue;
    std::visit(
        [&](auto member) {
          const auto& value = Read(member, s);
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
            PutText(record, f, value);
          } else {
            PutNumber(record, f, value);
          }
        },
        f.member);
  }
}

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
  std::string r = Sized(s.pcboard.PcbUserRecord, pcboard::kUserRecordLength);
  WriteFields(s, r, pcboard::UserRecordFields());
  if (s.caller.UserRecord < 1) {
    throw pf::DosError(pf::dos::kBadRecordNumber, "user record " + std::to_string(s.caller.UserRecord));
  }
  // The caller's record goes back only where it was read: a user file that
  // has gone missing, or no longer reaches that far, is an error and never
  // gets a record made up for it.
  if (!pf::FileExists(s.pcboard.PcbUsersPath))
    pf::TextReader missing(s.pcboard.PcbUsersPath);  // throws 53, or 76 without its directory
  // The user file is the BBS's user database, shared by every node: only
  // this caller's record is written, in place, while the file is locked, so
  // a record another node writes meanwhile is kept.
  pf::RecordFile users(s.pcboard.PcbUsersPath, pcboard::kUserRecordLength);
  users.Lock();
  if (s.caller.UserRecord > users.Count()) {
    throw pf::DosError(pf::dos::kBadRecordNumber, "user record " + std::to_string(s.caller.UserRecord));
  }
  users.Write(s.caller.UserRecord, r);
  users.Sync();
  users.Unlock();
  s.pcboard.PcbUserRecord = r;
}

void WritePcBoardSys(DoorSession& s) {
  std::string r = Sized(s.pcboard.PcbSysRecord, pcboard::kPcbSysLength);
  WriteFields(s, r, pcboard::PcbSysFields());
  const bool beside_users_sys = FormatOf(s) == DropFormat::kUsersSys;
  putsys::ReplaceFirstRecord(s, beside_users_sys ? PcBoardSysBesideUsersSys(s.DropPath) : s.DropPath, r,
                             s.pcboard.PcbSysFileBytes);
  s.pcboard.PcbSysRecord = r;
}

void WriteUsersSysHeader(DoorSession& s) {
  const bool long_form = s.pcboard.UsersSysVersion >= 1500;
  std::string r = Sized(s.pcboard.UsersSysHeader, long_form ? pcboard::kUsersSysLong : pcboard::kUsersSysShort);
  WriteFields(s, r, pcboard::UsersSysFields());
  r[39] = 1;
  PutChars(r, 134, 6, pf::HhMm(s.m.clock->Time()));
  // The sysop's time keys count as minutes used today: 5 more minutes given
  // is 5 fewer used, and the sum stops at the field's bounds.
  PutInt16(r, 220, Int16Saturated(int64_t{s.caller.DailyMinutesUsed} + s.supervision.TimeAdjust));
  PutInt16(r, 222, DayNumberOfYymmdd(s.caller.ExpirationDate));
  // The alias switch at 258 stays as read. Behind a switch "0" the alias
  // bytes mean nothing to the door (it read no alias there), so they go back
  // as they were instead of being blanked.
  if (long_form && r[258] != '0') PutChars(r, 259, 26, s.caller.Alias);
  putsys::ReplaceFirstRecord(s, s.DropPath, r, s.pcboard.UsersSysFileBytes);
  s.pcboard.UsersSysHeader = r;
}

}  // namespace tw
