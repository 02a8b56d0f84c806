// DoorSession: the one record of the running session, shared by every part
// of the door kit and by the application. Texts are CP437 byte strings.
// Flags are -1/0 except IsSysop, LocalMode, UseFossil, CarrierWatch and
// CarrierLost, which are 1/0; every test of a flag is IsOn: any nonzero
// value is set, so a flag given 1 where -1 is stored still reads as on.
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

// Whether a flag of the session record is set.
constexpr bool IsOn(int32_t flag) { return flag != 0; }

struct DoorSession {
  explicit DoorSession(pf::Machine& machine) : m(machine) {}
  DoorSession(const DoorSession&) = delete;
  DoorSession& operator=(const DoorSession&) = delete;

  pf::Machine& m;  // the machine: clock, screens, line, files, shell

  // Caller identity.
  std::string UserName, FirstName, LastName, Alias, City, Password, VoicePhone, DataPhone;
  int32_t SecurityLevel = 0;
  int16_t UserRecord = 0;
  int16_t IsSysop = 0;
  int16_t TimesOn = 0;
  std::string LastCallDate;
  int32_t Uploads = 0, Downloads = 0;
  int16_t PageLength = 0;
  std::string ExpertMode, Protocol, Comment;

  // Time.
  int16_t MinutesLeft = 0, MinutesUsed = 0;
  std::string LogonTime;
  int16_t LogonMinute = 0, StartMinute = 0;
  int32_t LastKeySecond = 0;  // SteadySecond of the last key
  int16_t TimeAdjust = 0;

  // Line and node.
  int16_t NodeNumber = 0, ComPort = 0;
  std::string ComPortText, ConnectSpeed, PortSpeed;
  int16_t IrqNumber = 0, UseFossil = 0, FossilStatus = 0;
  int16_t ErrorCorrected = 0;
  // The line a drop file names itself (DOOR32.SYS), used for ComPort when
  // TACKWALL_COM<ComPort> names none: a descriptor the BBS left open (-1 for
  // none), or standard input and output (DropLineStdio 1). /FD wins.
  int32_t DropLineHandle = -1;
  int16_t DropLineStdio = 0;
  // The handle as the drop file wrote it, when that is no plain decimal
  // number: no line is opened from it (DropLineHandle stays -1).
  std::optional<std::string> DropLineBadHandle;
  std::string BbsSoftware;  // the BBS program and version, as DOOR32.SYS gives them

  // Terminal.
  std::string GraphicsText;
  int16_t Graphics = 0, AnsiDetected = 0;

  // Door-wide switches and state.
  int16_t LocalMode = 0, LocalDisplay = 0, CarrierWatch = 0, CarrierLost = 0;
  int16_t DropKind = 0;  // the drop-file format read, by its number (door/drop_formats.h)
  std::string DropPath, ConfigPath, BbsName, SysopFirstName, SysopLastName, SysopName;
  // The %NAME% variables of the drop path that were put in empty, which a
  // failure to find the drop file names.
  std::vector<std::string> DropPathEmptyNames;
  // The line the sysop's log named at the start; empty until the start is
  // logged, and again once the end is.
  std::string LoggedLine;
  std::string CrLf, Esc, Blank;
  int16_t CursorRow = 1, CursorCol = 1;
  std::string PcbDatPath, PcbUsersPath;
  int16_t UsersSysVersion = 0;
  int16_t PrinterOn = 0, PageBell = 0, CallerAlarm = 0;
  std::string SysopNext;

  // Fields owned by other parts of the kit.
  std::string ProgramTitle, ProgramVersion;
  // The line the input under way has taken so far, after its last wrapped
  // line ("-1" once its time-out fell), and once the outermost input has
  // returned, what it read: the record's view of the caller's typing, also
  // of an input the end of the session cut short. The door's callers take
  // what DoorInput returns.
  std::string InputTyped;
  bool InputUnderWay = false;  // a DoorInput runs (one nested in it leaves its text alone)
  int16_t NoInputLineFeed = 0, ChatActive = 0;
  int16_t TimeLeft = 0, MinutesInDoor = 0, KeyboardTimeout = 0;
  int16_t HelpShown = 0;

  // Kept for the write-back only.
  int16_t DataBits = 0;
  std::string DropSpeedText, SecondsLeftText, Conferences, ExitConference, ExpirationDate;
  int32_t DailyDownloadK = 0, DailyDownloadLimitK = 0;
  std::string BirthDate, MainDirectory, GenDirectory, DropSysopName, EventTime, AnsiNgMode, RecordLockingText;
  int16_t DefaultColor = 0, TimeCredits = 0;
  // What a drop file's minutes left hold beyond the 16 bits of MinutesLeft,
  // which keeps them saturated (40000 is 32767 and 7233 beyond), and the
  // same of TimeLeft: the BBS gets its whole figure back, less the minutes used.
  int32_t MinutesLeftBeyond = 0, TimeLeftBeyond = 0;
  // The 16-bit fields to which a drop file gave a number beyond their range
  // (a DOOR.SYS of 70000 times on keeps 32767): the field, what the reader
  // stored and the number as read, which the write-back returns while the
  // field still holds what was stored.
  struct WideNumber {
    int16_t DoorSession::*field;
    int16_t stored;
    int32_t read;
  };
  std::vector<WideNumber> WideNumbers;
  std::string LastScanDate, LastCallTime;
  int32_t DailyFileLimit = 0, FilesToday = 0, UploadK = 0, DownloadK = 0;
  int16_t DoorsOpened = 0;
  std::string LogonTimeText, LastCallDateText, CallInfoLine10;
  int32_t CallInfoLine16 = 0;
  std::string CallInfoLine24, CallInfoLine27, CallInfoLine28, CallInfoLine32, CallInfoLine33, CallInfoLine34,
      CallInfoLine36;
  std::string DorInfoLine1, DorInfoLine2, DorInfoLine3, DorInfoLine5, DorInfoLine13;
  int32_t SfDoorsLine8 = 0;
  std::string SfDoorsLine9, SfDoorsLine10;
  int16_t SfDoorsLine14 = 0;
  int32_t LogonSeconds = 0, SfDoorsLine16 = 0;
  std::string SfDoorsLine17, SfDoorsLine18, SfDoorsLine19, SfDoorsLine20, SfDoorsLine22, SfDoorsLine23;
  int32_t SfDoorsLine25 = 0;
  std::string TriBbsLine15;
  std::string UserInfoLine9, UserInfoLine12, UserInfoLine16;
  int16_t UserInfoLine10 = 0, UserInfoLine11 = 0, UserInfoLine13 = 0;
  int32_t UserInfoLine17 = 0, UserInfoLine18 = 0;
  std::string PcbSysFlag12, PcbSysText80;
  int32_t PcbSysBytes63 = 0;
  std::string PcbDatLine30;
  int16_t DailyMinutesUsed = 0;
  int32_t UsersSysLong154 = 0, UsersSysLong228 = 0, UsersSysLong232 = 0, UsersSysLong250 = 0, UsersSysLong254 = 0;
  int16_t UsersSysByte236 = 0;
  // The whole PCBOARD.SYS and USERS.SYS as read; either may be shorter or longer than its record.
  std::string PcbSysFileBytes, UsersSysFileBytes;
  std::string PcbSysRecord;    // 128 bytes as read
  std::string PcbUserRecord;   // 400 bytes as read
  std::string UsersSysHeader;  // 258 or 285 bytes as read

  // The kit's own bookkeeping (not drop-file facts).
  bool LineOpened = false;    // the port was opened by DoorStartup
  bool CarrierArmed = false;  // carrier-loss events are acted on
  int16_t PendingError = 0;   // the error being handled, for DoorShutdown's log line
  int32_t PendingErrorLocation = 0;
  // Each file the write-back replaces, as it was when the door started (none:
  // it was not there). The write-back goes only over those same files.
  std::vector<std::pair<std::string, std::optional<pf::FileVersion>>> DropFileVersions;
  bool CallerUtf8 = false;            // the caller's terminal takes UTF-8 (door/charset.h)
  CallerKeyDecoder CallerKeys;        // the caller's bytes, decoded into keys across inputs
  int64_t CallerByteMs = 0;           // when the last of them came (monotonic), for the decoder's wait
  pf::SteadyDay Steady;               // the door's count of seconds (SteadySecond), begun at start-up
  std::string Activity = "starting";  // what the application does (DoorActivity)

  // What the machine was told to ask this session goes with it.
  ~DoorSession() { m.describe = nullptr; }
};

}  // namespace tw
