// DoorSession: the one record of the running session, shared by every part
// of the door kit and by the application, in parts: who the caller is
// (caller), the line and node (line), the caller's terminal (term), the
// timed parts and the carrier (supervision), the sysop's switches (sysop),
// the BBS and its files (bbs), and each drop format's own image of what its
// reader took that only its write-back needs (doorsys, callinfo, ...). Texts
// are CP437 byte strings. Flags are bool: the files' -1 or 1 for set and 0
// for clear are read and written only by the drop-file readers and writers
// (getsys/, putsys/ and the formats' tables), where any nonzero value a file
// gives reads as set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/caller_keys.h"
#include "platform/files/files.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine.h"

namespace tw {

// The drop-file formats, by the numbers the error log and the sysop's log
// know them by; kNone is a session without a drop file (LOCAL). 5 is not
// used. Each has its row in door/drop_formats.h.
enum class DropFormat : int16_t {
  kNone = 0,
  kPcBoardSys = 1,
  kUsersSys = 2,
  kDoorSys = 3,
  kCallInfoBbs = 4,
  kDorInfoDef = 6,
  kSfDoorsDat = 7,
  kUserInfoDat = 8,
  kGtUserBbs = 9,
  kTriBbsSys = 10,
  kDoor32Sys = 11,
};

// Who the caller is, and what the BBS counts of them.
struct CallerFacts {
  std::string UserName, FirstName, LastName, Alias, City, Password, VoicePhone, DataPhone;
  int32_t SecurityLevel = 0;
  int16_t UserRecord = 0;
  bool IsSysop = false;
  int16_t TimesOn = 0;
  std::string LastCallDate;
  int32_t Uploads = 0, Downloads = 0;
  int16_t PageLength = 0;
  std::string ExpertMode, Protocol, Comment;
  // Kept for the write-back only, read by more than one format.
  std::string BirthDate, Conferences, ExitConference, ExpirationDate, LastScanDate;
  int32_t DailyDownloadK = 0, DailyDownloadLimitK = 0, FilesToday = 0, UploadK = 0, DownloadK = 0;
  int16_t DailyMinutesUsed = 0;
};

// The caller's line and node.
struct LineFacts {
  int16_t NodeNumber = 0, ComPort = 0;
  std::string ComPortText, ConnectSpeed, PortSpeed;
  int16_t IrqNumber = 0, FossilStatus = 0;
  bool UseFossil = false;
  bool ErrorCorrected = false;
  bool LocalMode = false;  // no caller on a line: the session is at the BBS's own keyboard
  // The line a drop file names itself (DOOR32.SYS), used for ComPort when
  // TACKWALL_COM<ComPort> names none: a descriptor the BBS left open (-1 for
  // none), or standard input and output (DropLineStdio 1). /FD wins.
  int32_t DropLineHandle = -1;
  bool DropLineStdio = false;
  // The handle as the drop file wrote it, when that is no plain decimal
  // number: no line is opened from it (DropLineHandle stays -1).
  std::optional<std::string> DropLineBadHandle;
  bool LineOpened = false;  // the port was opened by DoorStartup
};

// The caller's terminal: what it shows, where its cursor is, and its keys.
struct CallerTerminal {
  std::string GraphicsText;
  bool Graphics = false, AnsiDetected = false;
  std::string AnsiNgMode;   // kept for the write-back only (DOOR.SYS 39, USERINFO.DAT 4)
  bool CallerUtf8 = false;  // the caller's terminal takes UTF-8 (door/charset.h)
  std::string CrLf, Esc, Blank;
  int16_t CursorRow = 1, CursorCol = 1;
  // The line the input under way has taken so far, after its last wrapped
  // line ("-1" once its time-out fell), and once the outermost input has
  // returned, what it read: the record's view of the caller's typing, also
  // of an input the end of the session cut short. The door's callers take
  // what DoorInput returns.
  std::string InputTyped;
  bool InputUnderWay = false;    // a DoorInput runs (one nested in it leaves its text alone)
  bool NoInputLineFeed = false;  // the next input ends without its line feed
  CallerKeyDecoder CallerKeys;   // the caller's bytes, decoded into keys across inputs
  int64_t CallerByteMs = 0;      // when the last of them came (monotonic), for the decoder's wait
};

// The timed parts of the session and the carrier.
struct Supervision {
  int16_t MinutesLeft = 0, MinutesUsed = 0;
  std::string LogonTime;
  int16_t LogonMinute = 0, StartMinute = 0;
  int32_t LastKeySecond = 0;  // SteadySecond of the last key
  int16_t TimeAdjust = 0;
  int16_t TimeLeft = 0, MinutesInDoor = 0, KeyboardTimeout = 0;
  // What a drop file's minutes left hold beyond the 16 bits of MinutesLeft,
  // which keeps them saturated (40000 is 32767 and 7233 beyond), and the
  // same of TimeLeft: the BBS gets its whole figure back, less the minutes used.
  int32_t MinutesLeftBeyond = 0, TimeLeftBeyond = 0;
  bool CarrierWatch = false, CarrierLost = false;
  bool CarrierArmed = false;  // carrier-loss events are acted on
  pf::SteadyDay Steady;       // the door's count of seconds (SteadySecond), begun at start-up
};

// The sysop's switches and the local screen.
struct SysopSwitches {
  bool LocalDisplay = false;
  bool PrinterOn = false, PageBell = false, CallerAlarm = false;
  std::string SysopNext;
  bool ChatActive = false;
  bool HelpShown = false;
};

// The BBS the door runs under, and the files it keeps.
struct BbsFacts {
  std::string BbsName, SysopFirstName, SysopLastName, SysopName;
  std::string BbsSoftware;        // the BBS program and version, as DOOR32.SYS gives them
  std::string RecordLockingText;  // kept for the write-back only (DOOR.SYS 40, DORINFOx.DEF 6)
};

// What only the write-back of each format needs of what its reader took,
// each as its line or offset gave it.
struct DoorSysImage {
  std::string SpeedText;                      // line 2, the connect speed as written
  int16_t DataBits = 0;                       // line 3
  std::string SecondsLeft;                    // line 18: the BBS recomputes it from line 19
  std::string MainDirectory, GenDirectory;    // lines 33 and 34: a file without them is a short form
  std::string SysopName;                      // line 35
  std::string EventTime;                      // line 37
  int16_t DefaultColor = 0, TimeCredits = 0;  // lines 41 and 42
  std::string LastCallTime;                   // line 45
  int32_t DailyFileLimit = 0;                 // line 46
  int16_t DoorsOpened = 0;                    // line 51
};

// CALLINFO.BBS, and the USERINFO.DAT lines that carry the same.
struct CallInfoImage {
  std::string Line10;     // and USERINFO.DAT line 7
  std::string LogonText;  // line 11 (USERINFO.DAT line 6): the logon time and what follows it
  int32_t Line16 = 0;
  std::string LastCallText;  // line 18: the last call's date as written
  std::string Line24;
  std::string Line27;  // and USERINFO.DAT line 3
  std::string Line28;  // "LOCAL" for a caller at the BBS's keyboard
  std::string Line32, Line33, Line34;
  std::string Line36;  // and USERINFO.DAT line 14
};

struct UserInfoImage {
  std::string Line9, Line12, Line16;
  int16_t Line10 = 0;  // and USERS.SYS offset 226
  int16_t Line11 = 0, Line13 = 0;
  int32_t Line17 = 0, Line18 = 0;
};

// DORINFOx.DEF, and the TRIBBS.SYS and SFDOORS.DAT lines that carry the same.
struct DorInfoImage {
  std::string BbsName;         // line 1 (TRIBBS.SYS line 17)
  std::string SysopFirstName;  // line 2
  std::string SysopLastName;   // line 3
  std::string SpeedLine;       // line 5: "2400 BAUD,N,8,1"
  std::string Line13;          // and SFDOORS.DAT line 33: none, a file of 12 lines
};

struct SfDoorsImage {
  int32_t Line8 = 0;
  std::string Line9, Line10;  // line 10 "TRUE": the caller has ANSI
  int16_t Line14 = 0;         // and PCBOARD.SYS offset 61
  int32_t LogonSeconds = 0;   // line 15: seconds after midnight
  int32_t Line16 = 0;         // line 16 in minutes, kept in seconds
  std::string Line17, Line18, Line19, Line20, Line22, Line23;
  int32_t Line25 = 0;
};

struct TriBbsImage {
  std::string Line15;
};

// The PCBoard files: the records as read, and their fields no other format has.
struct PcBoardImage {
  std::string PcbDatPath, PcbUsersPath;
  int16_t UsersSysVersion = 0;
  std::string SysFlag12;   // PCBOARD.SYS offset 12, one character
  std::string SysText80;   // PCBOARD.SYS offset 80, four characters
  int32_t SysBytes63 = 0;  // PCBOARD.SYS offset 63, a count of kilobytes, kept in bytes
  std::string DatLine30;   // PCBOARD.DAT line 30
  int32_t UsersLong154 = 0, UsersLong228 = 0, UsersLong232 = 0, UsersLong250 = 0;  // USERS.SYS offsets
  int32_t MessagesLeft = 0;  // USERS.SYS offset 254, DOOR.SYS line 52
  int16_t UsersByte236 = 0;  // USERS.SYS offset 236
  // The whole PCBOARD.SYS and USERS.SYS as read; either may be shorter or longer than its record.
  std::string PcbSysFileBytes, UsersSysFileBytes;
  std::string PcbSysRecord;    // 128 bytes as read
  std::string PcbUserRecord;   // 400 bytes as read
  std::string UsersSysHeader;  // 258 or 285 bytes as read
};

struct DoorSession {
  explicit DoorSession(pf::Machine& machine) : m(machine) {}
  DoorSession(const DoorSession&) = delete;
  DoorSession& operator=(const DoorSession&) = delete;

  pf::Machine& m;  // the machine: clock, screens, line, files, shell

  CallerFacts caller;
  LineFacts line;
  CallerTerminal term;
  Supervision supervision;
  SysopSwitches sysop;
  BbsFacts bbs;

  DoorSysImage doorsys;
  CallInfoImage callinfo;
  UserInfoImage userinfo;
  DorInfoImage dorinfo;
  SfDoorsImage sfdoors;
  TriBbsImage tribbs;
  PcBoardImage pcboard;

  // The drop file and the door's configuration.
  DropFormat format = DropFormat::kNone;  // the drop-file format read (door/drop_formats.h)
  std::string DropPath, ConfigPath;
  // The %NAME% variables of the drop path that were put in empty, which a
  // failure to find the drop file names.
  std::vector<std::string> DropPathEmptyNames;
  // The 16-bit fields to which a drop file gave a number beyond their range
  // (a DOOR.SYS of 70000 times on keeps 32767): the field, what the reader
  // stored and the number as read, which the write-back returns while the
  // field still holds what was stored.
  struct WideNumber {
    const int16_t* field;
    int16_t stored;
    int32_t read;
  };
  std::vector<WideNumber> WideNumbers;
  // Each file the write-back replaces, as it was when the door started (none:
  // it was not there). The write-back goes only over those same files.
  std::vector<std::pair<std::string, std::optional<pf::FileVersion>>> DropFileVersions;

  // The door's own bookkeeping.
  std::string ProgramTitle, ProgramVersion;
  // The line the sysop's log named at the start; empty until the start is
  // logged, and again once the end is.
  std::string LoggedLine;
  int16_t PendingError = 0;  // the error being handled, for DoorShutdown's log line
  int32_t PendingErrorLocation = 0;
  std::string Activity = "starting";  // what the application does (DoorActivity)

  // What the machine was told to ask this session goes with it.
  ~DoorSession() { m.describe = nullptr; }
};

}  // namespace tw
