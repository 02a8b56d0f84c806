/*
 * Matches a drop path to its format and hands out the table row that says how that format is read
 * and written back. A path goes through DropKindForPath to a kind; the reader records the kind in
 * the session, and FindFormat leads from there back to the row. The table is constant, so the span
 * and pointers given out stay valid for the whole run.
 */
#include "door/drop_formats.h"

#include "door/getsys/getsys.h"
#include "door/putsys/putsys.h"
#include "door/text.h"

namespace tw {

namespace {

using F = DropFormat;
namespace loc = getsys_loc;

// The rows in the order the names are tried. Both PCBoard entries write the
// caller's record of the user file first and PCBOARD.SYS after it.
constexpr DropFormatRow kFormats[] = {
    {.kind = F::kPcBoardSys,
     .name = "PCBOARD.SYS",
     .location = loc::kPcBoardSys,
     .read = ReadPcBoardSys,
     .write = {WritePcbUserRecord, WritePcBoardSys},
     .sysop_next = true},
    {.kind = F::kUsersSys,
     .name = "USERS.SYS",
     .location = loc::kUsersSys,
     .read = ReadUsersSys,
     .write = {WritePcbUserRecord, WritePcBoardSys, WriteUsersSysHeader},
     .sysop_next = true},
    {.kind = F::kDoorSys,
     .name = "DOOR.SYS",
     .location = loc::kDoorSys,
     .read = ReadDoorSys,
     .write = {WriteDoorSys},
     .lines = droplines::DoorSysLines},
    {.kind = F::kCallInfoBbs,
     .name = "CALLINFO.BBS",
     .location = loc::kCallInfoBbs,
     .read = ReadCallInfoBbs,
     .write = {WriteCallInfoBbs},
     .lines = droplines::CallInfoLines},
    // DORINFO1.DEF, DORINFO.DEF, ...: "DORINFO" among the last 12 characters.
    {.kind = F::kDorInfoDef,
     .name = "DORINFO",
     .within = 12,
     .location = loc::kDorInfoDef,
     .read = ReadDorInfoDef,
     .write = {WriteDorInfoDef},
     .lines = droplines::DorInfoLines},
    {.kind = F::kSfDoorsDat,
     .name = "SFDOORS.DAT",
     .location = loc::kSfDoorsDat,
     .read = ReadSfDoorsDat,
     .write = {WriteSfDoorsDat},
     .lines = droplines::SfDoorsLines},
    // The DOOR.SYS beside it is read first, and not written back.
    {.kind = F::kUserInfoDat,
     .name = "USERINFO.DAT",
     .location = loc::kUserInfoDat,
     .read = ReadUserInfoDatWithDoorSys,
     .write = {WriteUserInfoDat},
     .lines = droplines::UserInfoLines},
    {.kind = F::kGtUserBbs,
     .name = "GTUSER.BBS",
     .location = loc::kGtUserBbs,
     .read = ReadGtUserBbs,
     .port_from_config = true},
    {.kind = F::kTriBbsSys,
     .name = "TRIBBS.SYS",
     .location = loc::kTriBbsSys,
     .read = ReadTriBbsSys,
     .write = {WriteTriBbsSys},
     .lines = droplines::TriBbsLines},
    // The BBS reads nothing back from it.
    {.kind = F::kDoor32Sys,
     .name = "DOOR32.SYS",
     .location = loc::kDoor32Sys,
     .read = ReadDoor32Sys,
     .chooses_line = true,
     .lines = droplines::Door32Lines},
};

// With no `within`, the tail is as long as the name, so find() amounts to an exact comparison. For
// DORINFO the last 12 characters of C:\BBS\DORINFO1.DEF are "DORINFO1.DEF", which hold the name.
// The comparison is case-sensitive, hence the upper-case path.
bool Chooses(const DropFormatRow& f, std::string_view drop_path) {
  return Right(drop_path, f.within != 0 ? f.within : f.name.size()).find(f.name) != std::string::npos;
}

}  // namespace

// The last row's number is the count because the tables run from 1 without gaps, which
// drop_lines.cpp checks at compile time: DOOR.SYS ends at 52. back() needs a table with at least
// one row.
int LineCount(const DropFormatRow& format) { return format.lines == nullptr ? 0 : format.lines().back().number; }

std::span<const DropFormatRow> DropFormats() { return kFormats; }

const DropFormatRow* FindFormat(DropFormat format) {
  for (const DropFormatRow& f : kFormats)
    if (f.kind == format) return &f;
  return nullptr;
}

DropFormat DropKindForPath(std::string_view drop_path) {
  for (const DropFormatRow& f : kFormats)
    if (Chooses(f, drop_path)) return f.kind;
  return DropFormat::kNone;
}

// A session whose format has no row, kNone included, answers false.
bool HasSysopNext(const DoorSession& s) {
  const DropFormatRow* f = FindFormat(FormatOf(s));
  return f != nullptr && f->sysop_next;
}

}  // namespace tw
