// PUTSYS: the drop-file write-back. At the end of a session the door writes
// the drop file it was started with back in the same format, so that the BBS
// learns the time left, the minutes used, the security level and the sysop's
// toggles. Every value comes from the DoorSession as it stands; the caller
// recomputes the time fields (DoorRecomputeTime) before calling.
//
// Replacing files: every text drop file and every binary drop file goes
// through pf::WriteTextFile / pf::WriteFileBytes, which write the new
// contents beside the old file and rename them over it, keeping its owner,
// group and permission bits, so a crash or a full disk leaves the BBS either
// the old file or the new one, never a truncated one. A drop file that is
// not a regular file by its own name (a symbolic link, a FIFO) is neither
// read nor written: the files layer refuses it. The PCBoard user record is the
// exception: it is one record of the BBS's user database, which other nodes
// update at the same time, so it is written in place (RecordFile::Write of
// that one record) under an exclusive lock of the user file; replacing the
// whole file would undo another node's record written in between.
//
// Failures throw pf::DosError: 61 disk full, 70 permission denied, 76 path
// not found and so on from the file layer, 5 for a one-byte field given a
// value outside 0..255, 63 for a user record number below 1. A record file
// already written stays written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/drop_formats.h"
#include "door/session.h"

namespace tw {

// Text drop files, written to DropPath.
void WriteDoorSys(DoorSession& s);      // 32, 33 or 52 lines
void WriteCallInfoBbs(DoorSession& s);  // 36 lines
void WriteUserInfoDat(DoorSession& s);  // 19 lines (its DOOR.SYS is not written)
void WriteDorInfoDef(DoorSession& s);   // 12 or 13 lines
void WriteSfDoorsDat(DoorSession& s);   // 32 or 33 lines
void WriteTriBbsSys(DoorSession& s);    // 18 lines

// PCBoard files: the buffers read at start-up (PcbUserRecord, PcbSysRecord,
// UsersSysHeader) with the session's values stored into them. PCBOARD.SYS
// and USERS.SYS go back over the whole files as read (PcbSysFileBytes,
// UsersSysFileBytes): a long file keeps its extra bytes, a short one its
// length.
void WritePcbUserRecord(DoorSession& s);   // record UserRecord of PcbUsersPath, 400 bytes
void WritePcBoardSys(DoorSession& s);      // record 1, 128 bytes: DropPath, or the one beside USERS.SYS
void WriteUsersSysHeader(DoorSession& s);  // record 1 of DropPath, 258 bytes (285 from version 1500)

// The write-back of the session end for the session's format, as its row in
// door/drop_formats.cpp lists it (GTUSER.BBS, DOOR32.SYS: nothing). False,
// with nothing written, for a session without a format.
//
// A drop file that is no longer the one the door started with (another
// inode, size or modification time than DropFileVersions holds: a later
// session of the same node has been given its own) is left alone: nothing at
// all is written back, and DFRAME.ERR gets one line, error 58 "File Already
// Exists" at the location of the format's reader, through the log line of
// DoorShutdown (" AT LINE "). The answer is still true: the session ends as
// it would have.
bool WriteDropFileBack(DoorSession& s);

// The files the write-back of a format replaces, for a drop path: the drop
// file itself, and for USERS.SYS the PCBOARD.SYS beside it. The PCBoard user
// file is not among them: it is the BBS's user database, written one record
// in place under its lock.
std::vector<std::string> WriteBackTargets(DropFormat format, const std::string& drop_path);
// Keeps the version of each of those files in DropFileVersions, before the
// reader runs.
void NoteDropFileVersions(DoorSession& s, DropFormat format);

// The PCBOARD.SYS that belongs to a USERS.SYS path: the path without its
// last 9 characters, then "PCBOARD.SYS".
std::string PcBoardSysBesideUsersSys(std::string_view users_sys_path);

// Removes what an earlier write-back of the same files left when its door
// was killed before the new file replaced the old (the files layer's work
// files of a process that no longer runs). Called at start-up.
void RemoveStaleWriteBackFiles(const DoorSession& s);

// A last-call date mm-dd-yy turned back into the user file's yymmdd: its
// last two characters, its first two, then characters 4-5.
std::string YymmddFromDate(std::string_view mm_dd_yy);

// The day number of a yymmdd date as the USERS.SYS header keeps it: days from
// the start of 1900, every fourth year a leap year, and the months' days
// before m from a fixed table (no leap day within the year).
int32_t DayNumberOfYymmdd(std::string_view yymmdd);

}  // namespace tw
