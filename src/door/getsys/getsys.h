// The drop-file readers (GETSYS): each reads the file named by DropPath,
// sets the session's format (door/drop_formats.h, where each reader has its
// row) and fills the session from the format's lines or fields. They run
// inside DoorStartup, once, and leave their files closed.
//
// Endings: a reader that cannot go on either throws pf::DosError (the error
// trap: a missing file 53, a bad record number 63, an unreadable or short
// PCBOARD.DAT 62, an unparsable GTUSER.BBS line 5) or throws SessionEnd with
// exit code 0 where the program simply ends (a blank connect speed in
// PCBOARD.SYS, "Error reading PCBOARD.SYS"). A DosError raised by the files
// layer without a location of its own gets the reader's location number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/drop_formats.h"
#include "door/session.h"

namespace tw {

// The most the readers take of a drop file (and of PCBOARD.DAT): a drop file
// is a few kilobytes at most, and a longer one is refused (DosError 75),
// never read whole.
constexpr int64_t kMostDropFileBytes = 1 << 20;

// Location numbers of the readers, as the error log shows them.
namespace getsys_loc {
constexpr int kCallInfoBbs = 20, kDoorSys = 30, kDorInfoDef = 40, kGtUserBbs = 45, kPcBoardSys = 50;
constexpr int kUsersSys = 55, kTriBbsSys = 73, kUserInfoDat = 75, kSfDoorsDat = 120, kDoor32Sys = 32;
}  // namespace getsys_loc

// Returns when a directory search finds `path`. Otherwise shows "Error reading
// System File!!" on the local screen, waits up to 3 seconds (a local key ends
// the wait) and throws pf::DosError 53 with the location for the error trap.
void DropFileExists(DoorSession& s, const std::string& path, int location);

// Whether the sysop named the caller's line for a port of the drop file:
// with /FD (standard input and output) or with TACKWALL_COM<port> (port 0
// included). That line is the caller's, also where the drop file says the
// caller is local (port 0, a speed of LOCAL or 0, DOOR32.SYS comm type 0),
// as some BBSes write it for every door they run themselves.
bool SysopNamedLine(const DoorSession& s, int port);

// For a USERINFO.DAT path: the DOOR.SYS in the same directory, which is read first.
std::string DoorSysBeside(std::string_view userinfo_path);

void ReadDoorSys(DoorSession& s);
void ReadCallInfoBbs(DoorSession& s);
// Runs after ReadDoorSys has read DoorSysBeside(DropPath) and overwrites the
// fields both files carry.
void ReadUserInfoDat(DoorSession& s);
// The DOOR.SYS beside DropPath, then USERINFO.DAT itself.
void ReadUserInfoDatWithDoorSys(DoorSession& s);
void ReadDorInfoDef(DoorSession& s);
void ReadSfDoorsDat(DoorSession& s);
// ComPort and NodeNumber come from configuration lines 5 and 6, which
// DoorStartup has already stored.
void ReadGtUserBbs(DoorSession& s);
void ReadTriBbsSys(DoorSession& s);
// Also chooses the line (DropLineHandle, DropLineStdio) from the comm type
// and handle, and makes a comm type 0 a local session unless UseFossil is
// set (a BBS that writes 0 for a caller it runs on standard I/O).
void ReadDoor32Sys(DoorSession& s);

// The PCBoard formats. PcbSysRecord (128 bytes), PcbUserRecord (400) and
// UsersSysHeader (258 or 285) keep the records as read, NUL-padded where the
// file ended early; PcbSysFileBytes and UsersSysFileBytes keep the whole files
// as they were, so the write-back neither grows a short file nor loses the
// extra bytes of a long one.
void ReadPcBoardSys(DoorSession& s);
void ReadUsersSys(DoorSession& s);
// PCBOARD.DAT (PCBDAT, else beside the drop file): the user file's path,
// line 30, and line 78's "X" for SysopNext. The session's format says which
// entry ran.
void ReadPcbDat(DoorSession& s);
// Record UserRecord of the PCBoard user file into PcbUserRecord and the
// session (all fields for PCBOARD.SYS, the three dates for USERS.SYS). A missing
// file is error 53; a record number below 1 or past the end is 63.
void ReadPcbUserRecord(DoorSession& s);

}  // namespace tw
