// The PCBoard entry points: PCBOARD.SYS alone, or USERS.SYS with the
// PCBOARD.SYS beside it; both then read PCBOARD.DAT and the caller's record
// of the PCBoard user file.
//
// Binary files are read whole. A file that ends inside a record reads as NUL
// bytes past its end, as DOS gave them, and the file's own bytes are kept
// beside the record so the write-back writes back no more and no less.
#include <type_traits>
#include <variant>

#include "door/door.h"
#include "door/drop_formats.h"
#include "door/end.h"
#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/pcboard_records.h"
#include "door/text.h"
#include "platform/console/screen.h"
#include "platform/files/files.h"

namespace tw {

using getsys::ByteAt;
using getsys::Field;
using getsys::Int16At;
using getsys::Int32At;
using getsys::NulsToBlanks;
using pcboard::RecordField;
using pcboard::Type;

namespace {

std::string Text(const std::string& rec, size_t offset, size_t width) { return Trim(Field(rec, offset, width)); }

std::string TextOf(const std::string& r, const RecordField& f) {
  const std::string bytes = Field(r, f.offset, f.width);
  switch (f.type) {
    case Type::kText:
      return Trim(bytes);
    case Type::kNulText:
      return Trim(NulsToBlanks(bytes));
    case Type::kYymmdd: {
      // Six digits are a date; anything else (a blank field, a half-written
      // one) is kept as it is and so written back unchanged, instead of
      // being cut into dashes that grow with each round.
      const std::string yymmdd = Trim(bytes);
      if (!IsDigits(yymmdd, 6)) return bytes;
      return Mid(yymmdd, 3, 2) + "-" + Mid(yymmdd, 5, 2) + "-" + Mid(yymmdd, 1, 2);
    }
    default:
      return bytes;
  }
}

int64_t NumberOf(const std::string& r, const RecordField& f) {
  switch (f.type) {
    case Type::kFlag:
      return Field(r, f.offset, 2) == "-1" ? 1 : 0;
    case Type::kByte:
      return ByteAt(r, f.offset);
    case Type::kInt16:
      return Int16At(r, f.offset);
    case Type::kKilobytes:
      return int64_t{Int16At(r, f.offset)} * 1024;
    case Type::kInt32:
      return Int32At(r, f.offset);
    default:  // kNumberText
      return IntValue(Field(r, f.offset, f.width));
  }
}

// The fields of the record that the session's entry reads.
void ReadFields(DoorSession& s, const std::string& record, std::span<const RecordField> fields) {
  const uint8_t entry = pcboard::EntryOf(s);
  for (const RecordField& f : fields) {
    if ((f.read & entry) == 0) continue;
    std::visit(
        [&](auto member) {
          auto& value = member(s);
          if constexpr (std::is_same_v<std::remove_reference_t<decltype(value)>, std::string>) {
            value = TextOf(record, f);
          } else if constexpr (std::is_same_v<std::remove_reference_t<decltype(value)>, bool>) {
            value = NumberOf(record, f) != 0;
          } else if constexpr (std::is_same_v<std::remove_reference_t<decltype(value)>, int16_t>) {
            value = Int16Saturated(NumberOf(record, f));
          } else {
            value = static_cast<int32_t>(NumberOf(record, f));
          }
        },
        f.member);
  }
}

std::string BesideUsersSys(const std::string& users_sys, const char* name);

// The PCBOARD.SYS record (pcboard::PcbSysFields), with the connect speed
// first: without one the program ends at once, without a message on the
// screen (the sysop's terminal is told once the door has ended).
void ApplyPcbSysRecord(DoorSession& s) {
  const std::string& r = s.pcboard.PcbSysRecord;
  s.line.ConnectSpeed = Upper(Text(r, 18, 5));
  // A record that ended before the field (NULs there) has no speed either.
  if (Trim(NulsToBlanks(s.line.ConnectSpeed)).empty()) {
    const bool own = FormatOf(s) == DropFormat::kPcBoardSys;
    DoorNoteFailure(s, pf::FileSubject(own ? s.DropPath : BesideUsersSys(s.DropPath, "PCBOARD.SYS")),
                    "no connect speed");
    throw SessionEnd{0};
  }
  ReadFields(s, r, pcboard::PcbSysFields());
  const bool graphics = r[11] == 'Y';  // exactly "Y": a "y" is "N", and the write-back says so
  s.term.GraphicsText = graphics ? "Y" : "N";
  s.term.Graphics = graphics;
  s.caller.IsSysop = s.caller.UserRecord == 1;
}

// The file of the given name in USERS.SYS's directory (the path without its
// last nine characters).
std::string BesideUsersSys(const std::string& users_sys, const char* name) {
  return Left(users_sys, users_sys.size() > 9 ? users_sys.size() - 9 : 0) + name;
}

// The USERS.SYS header (pcboard::UsersSysFields), its expert-mode byte and,
// in the long header, the alias.
void ApplyUsersSysHeader(DoorSession& s) {
  const std::string& h = s.pcboard.UsersSysHeader;
  ReadFields(s, h, pcboard::UsersSysFields());
  s.caller.ExpertMode = ByteAt(h, 140) == 1 ? "Y" : "N";
  if (h.size() == pcboard::kUsersSysLong)
    s.caller.Alias = Field(h, 258, 1) == "0" ? "" : Trim(NulsToBlanks(Field(h, 259, 26)));
}

}  // namespace

void ReadPcBoardSys(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kPcBoardSys);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] {
    s.pcboard.PcbSysFileBytes = pf::ReadFileBytes(s.DropPath, kMostDropFileBytes);
    s.pcboard.PcbSysRecord = Field(s.pcboard.PcbSysFileBytes, 0, pcboard::kPcbSysLength);
    ApplyPcbSysRecord(s);
    ReadPcbDat(s);
    ReadPcbUserRecord(s);
  });
}

void ReadUsersSys(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kUsersSys);
  getsys::AtLocation(location, [&] {
    const std::string pcb_sys = BesideUsersSys(s.DropPath, "PCBOARD.SYS");
    if (pf::FileExists(pcb_sys)) s.pcboard.PcbSysFileBytes = pf::ReadFileBytes(pcb_sys, kMostDropFileBytes);
    if (s.pcboard.PcbSysFileBytes.size() < pcboard::kPcbSysLength) {
      s.m.screen.Bell();
      s.m.screen.Write("Error reading PCBOARD.SYS\r\n");
      s.m.WaitSeconds(4, true);
      DoorNoteFailure(s, pf::FileSubject(pcb_sys), "missing or shorter than its 128-byte record");
      throw SessionEnd{0};
    }
    s.pcboard.PcbSysRecord = s.pcboard.PcbSysFileBytes.substr(0, pcboard::kPcbSysLength);
    ApplyPcbSysRecord(s);
    ReadPcbDat(s);
    ReadPcbUserRecord(s);

    // Never made up: a USERS.SYS that is not there stops through the error trap.
    if (!pf::FileExists(s.DropPath))
      throw pf::DosError(pf::dos::kFileNotFound, s.DropPath, 0, pf::FileSubject(s.DropPath));
    s.pcboard.UsersSysFileBytes = pf::ReadFileBytes(s.DropPath, kMostDropFileBytes);
    const bool long_layout = Int16At(s.pcboard.UsersSysFileBytes, 0) >= 1500;
    s.pcboard.UsersSysHeader =
        Field(s.pcboard.UsersSysFileBytes, 0, long_layout ? pcboard::kUsersSysLong : pcboard::kUsersSysShort);
    ApplyUsersSysHeader(s);
  });
}

void ReadPcbDat(DoorSession& s) {
  s.pcboard.PcbDatPath = s.m.getenv ? s.m.getenv("PCBDAT") : std::string();
  if (s.pcboard.PcbDatPath.empty()) {
    if (FormatOf(s) == DropFormat::kPcBoardSys) {
      const std::string p = Trim(s.DropPath);
      s.pcboard.PcbDatPath = Left(p, p.size() > 3 ? p.size() - 3 : 0) + "DAT";
    } else {
      s.pcboard.PcbDatPath = BesideUsersSys(s.DropPath, "PCBOARD.DAT");
    }
  }
  pf::TextReader in(s.pcboard.PcbDatPath, kMostDropFileBytes);
  for (int n = 1; n <= 119; ++n) {
    const std::string line = in.ReadLineOrFail();  // a shorter file is error 62
    if (n == 29) {
      // A DOS file name ends at its last non-blank, so trailing blanks are dropped.
      s.pcboard.PcbUsersPath = Trim(line);
    } else if (n == 30) {
      s.pcboard.DatLine30 = line;
    } else if (n == 78) {
      if ((s.sysop.SysopNext.empty() || s.sysop.SysopNext == " ") && NumericValue(line) == -1) s.sysop.SysopNext = "X";
    }
  }
}

void ReadPcbUserRecord(DoorSession& s) {
  // The door writes this record back into the BBS's user file, so it never
  // reads one that is not there: no file, or no such record, stops the door.
  const std::string users_file = pf::FileSubject(s.pcboard.PcbUsersPath);
  if (!pf::FileExists(s.pcboard.PcbUsersPath))
    throw pf::DosError(pf::dos::kFileNotFound, s.pcboard.PcbUsersPath, 0, users_file);
  if (s.caller.UserRecord < 1)
    throw pf::DosError(pf::dos::kBadRecordNumber, s.pcboard.PcbUsersPath + ": record below 1", 0, users_file);
  {
    pf::RecordFile users(s.pcboard.PcbUsersPath, static_cast<int>(pcboard::kUserRecordLength));
    if (s.caller.UserRecord > users.Count())
      throw pf::DosError(pf::dos::kBadRecordNumber, s.pcboard.PcbUsersPath + ": record past the end", 0, users_file);
    s.pcboard.PcbUserRecord = users.Read(s.caller.UserRecord);
  }
  ReadFields(s, s.pcboard.PcbUserRecord, pcboard::UserRecordFields());
}

}  // namespace tw
