// DoorStartup: the command line, the configuration file, the drop file, the
// status line and the caller's line, in that order.
#include "door/dframex/startup.h"

#include <sstream>

#include "door/door.h"
#include "door/end.h"
#include "door/getsys/getsys.h"
#include "door/local.h"
#include "door/putsys/putsys.h"
#include "door/sysop_log.h"
#include "door/text.h"
#include "platform/files/files.h"

namespace tw {

namespace {

// The most the door takes of its configuration file: four to six short
// lines; a longer file is refused, never read whole.
constexpr int64_t kMostConfigBytes = 64 * 1024;

std::string TwoDigits(int v) {
  std::string r = Num(v % 100);
  return r.size() < 2 ? "0" + r : r;
}

void StartupFailure(DoorSession& s, std::initializer_list<std::string_view> lines, bool big_error) {
  pf::LocalScreen& scr = s.m.screen;
  if (big_error) {
    ShowErrorLetters(s);
    scr.SetCursor(20, 20);
    scr.SetColour(7, 0);
    for (std::string_view l : lines) scr.Write(l);
  } else {
    scr.Bell();
    LocalPrintLine(s, "");
    for (std::string_view l : lines) LocalPrintLine(s, l);
  }
  s.m.WaitSeconds(3);
  s.m.Paint();
  throw SessionEnd{0};
}

void LocalSetUp(DoorSession& s) {
  s.caller.UserName = s.caller.FirstName = "SysOp";
  s.supervision.MinutesLeft = 999;
  s.caller.TimesOn = 1;
  s.bbs.BbsName = "Local";
  s.line.ComPort = 1;
  s.caller.IsSysop = true;
  s.line.LocalMode = true;
  s.line.NodeNumber = 1;
  s.sysop.LocalDisplay = true;
  pf::TimeOfDay t = s.m.clock->Time();
  s.supervision.LogonTime = pf::HhMm(t);
  s.supervision.LogonMinute = static_cast<int16_t>(pf::MinuteOf(t));
  pf::Date d = s.m.clock->Today();
  s.caller.LastCallDate = TwoDigits(d.month) + TwoDigits(d.day) + TwoDigits(d.year);
  s.line.ConnectSpeed = s.line.PortSpeed = "LOCAL";
  s.term.AnsiDetected = true;
  s.term.Graphics = true;
}

// A keyword or switch counts only as a word of its own: the slashes and
// letters of a Linux path (/usr/local/..., /srv/fdoor/...) are not switches.
bool HasWord(const std::string& tail, std::string_view word) {
  std::istringstream words(tail);
  std::string w;
  while (words >> w)
    if (w == word) return true;
  return false;
}

// The interrupt line of the switches: the IRQ variable when %IRQ% is given,
// else the two characters after the first slash ("/7", "/10"; "/FD" gives 0).
// The switches are what follows the configuration path, whose own slashes
// say nothing.
int16_t InterruptLine(const DoorSession& s, const std::string& tail) {
  const size_t blank = tail.find(' ');
  const std::string switches = blank == std::string::npos ? std::string() : tail.substr(blank);
  const size_t slash = switches.find('/');
  if (slash == std::string::npos) return 0;
  if (tail.find("%IRQ%") != std::string::npos) return Int16Saturated(IntValue(s.m.getenv("IRQ")));
  return Int16Saturated(IntValue(switches.substr(slash + 1, 2)));
}

}  // namespace

namespace {

// The command line up to its first CR or NUL, in the case it was given:
// argument by argument when the machine has them, else the tail as one.
// Leading blanks are removed from what is left of the tail.
DropSwitch CommandLine(const DoorSession& s) {
  std::vector<std::string> args = s.m.arguments;
  if (args.empty()) args.push_back(s.m.command_tail);
  for (size_t i = 0; i < args.size(); ++i) {
    const size_t end = args[i].find_first_of(std::string_view("\r\0", 2));
    if (end == std::string::npos) continue;
    args[i].resize(end);
    args.resize(i + 1);
  }
  DropSwitch d = SplitDropSwitch(args);
  d.tail = TrimLeft(d.tail);
  return d;
}

}  // namespace

std::string DoorCommandTail(const DoorSession& s) { return Upper(CommandLine(s).tail); }

std::optional<std::string> DropPathArgument(const DoorSession& s) { return CommandLine(s).path; }

bool IsLocalCommandLine(const DoorSession& s) { return HasWord(DoorCommandTail(s), "LOCAL"); }

void DoorOpenLine(DoorSession& s) {
  pf::LineRequest req;
  req.port = s.line.ComPort;
  req.irq = s.line.IrqNumber;
  req.fossil = s.line.UseFossil;
  req.stdio = s.line.DropLineStdio;
  req.fd = s.line.DropLineHandle;
  req.bad_fd = s.line.DropLineBadHandle;
  DoorLogNode(s);  // a line that cannot be opened is logged with its node
  pf::LineOpenResult opened = s.m.opener->Open(req);
  s.m.line = std::move(opened.line);
  s.m.line->GatherOutput();  // every wait of the machine sends what was drawn before it
  s.line.LineOpened = true;
  // The sysop console is chosen once the line is known, and never on it.
  s.m.ChooseConsole();
  DoorServeScreen(s);
  if (s.line.UseFossil) {
    s.line.FossilStatus = static_cast<int16_t>(opened.fossil_status);
    if (s.line.FossilStatus != pf::kFossilSignature) {
      DoorClearScreen(s, 0);
      DoorDisplay(s, "Fossil driver not initialized!",
                  {.fg = 12, .bg = 0, .blink = 1, .row = 10, .col = 1, .lf = 1, .centre = true});
      s.m.WaitSeconds(5);
    }
  }
}

void DoorStartup(DoorSession& s) {
  if (s.m.dos_major < 3) {
    pf::LocalScreen& scr = s.m.screen;
    scr.Bell();
    scr.ClearAll();
    LocalPrintLine(s, "");
    LocalPrintLine(s, "This program requires the use of DOS 3.x and above!!");
    scr.Bell();
    s.m.WaitSeconds(3);
    DoorShutdown(s, "N", "DOS older than 3.0");
  }
  s.supervision.TimeAdjust = 0;
  s.term.CrLf = "\r\n";
  s.term.Esc = "\x1b";
  s.term.Blank = " ";
  // The door's count of seconds begins at the time of day now; the start
  // minute is its minute.
  s.supervision.Steady.Begin(*s.m.clock);
  s.supervision.LastKeySecond = SteadySecond(s);
  s.supervision.StartMinute = static_cast<int16_t>(s.supervision.LastKeySecond / 60);
  s.supervision.CarrierWatch = true;
  s.supervision.CarrierLost = false;
  s.term.CursorRow = s.term.CursorCol = 1;

  const std::string tail = DoorCommandTail(s);
  s.ConfigPath = tail;
  s.line.IrqNumber = InterruptLine(s, tail);
  if (HasWord(tail, "/FD")) s.line.UseFossil = true;
  size_t blank = s.ConfigPath.find(' ');
  if (blank != std::string::npos) s.ConfigPath.resize(blank + 1);

  if (IsLocalCommandLine(s)) {
    LocalSetUp(s);
  } else {
    s.ConfigPath = Trim(s.ConfigPath);
    if (s.ConfigPath.empty()) {
      DoorSetFailure(s, "no configuration file given (tackwall CONFIGFILE, or tackwall LOCAL; see tackwall --help)");
      StartupFailure(s, {"No Configuration file has been specified!"}, true);
    }
    std::string port_line, node_line;  // lines 5 and 6, when present (GTUSER.BBS only)
    {
      pf::TextReader config(s.ConfigPath, kMostConfigBytes);
      s.DropPath = config.ReadLineOrFail();
      s.bbs.BbsName = config.ReadLineOrFail();
      s.bbs.SysopFirstName = config.ReadLineOrFail();
      s.bbs.SysopLastName = config.ReadLineOrFail();
      if (config.ReadLine(port_line)) config.ReadLine(node_line);
    }
    const std::string drop_line = DropPathArgument(s).value_or(s.DropPath);
    s.DropPath = PrepareDropPath(s, drop_line);
    s.DropPathEmptyNames = EmptyDropPathVariables(s, drop_line);
    s.bbs.BbsName = Trim(s.bbs.BbsName);
    s.bbs.SysopFirstName = Trim(s.bbs.SysopFirstName);
    s.bbs.SysopLastName = Trim(s.bbs.SysopLastName);
    s.bbs.SysopName = s.bbs.SysopFirstName + " " + s.bbs.SysopLastName;
    const bool read = ReadDropFileByName(s, port_line, node_line);
    if (read) RemoveStaleWriteBackFiles(s);
    if (!read) {
      // Named where the path came from: the configuration file's line 1, or --drop.
      const bool from_command_line = DropPathArgument(s).has_value();
      DoorNoteFailure(s, from_command_line ? std::string("--drop") : pf::FileSubject(s.ConfigPath),
                      std::string(from_command_line ? "" : "line 1 ") + "names no drop file the door reads (" +
                          (s.DropPath.empty() ? std::string("an empty line") : "\"" + s.DropPath + "\"") +
                          "; it must end in DOOR.SYS, DOOR32.SYS, DORINFOx.DEF, CALLINFO.BBS, USERINFO.DAT, "
                          "SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS, PCBOARD.SYS or USERS.SYS)");
      StartupFailure(s,
                     {"Configuration error!  You must specify the path to one of the following:",
                      "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
                      "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, or TRIBBS.SYS."},
                     false);
    }
  }

  if (s.caller.FirstName.empty()) {
    size_t sp = s.caller.UserName.find(' ');
    if (sp != std::string::npos) s.caller.FirstName = s.caller.UserName.substr(0, sp);
  }
  // A drop file's LOCAL speed makes a local session, unless the sysop named
  // the caller's line for its port.
  const bool named = !IsLocalCommandLine(s) && SysopNamedLine(s, s.line.ComPort);
  s.line.LocalMode = s.line.ConnectSpeed == "LOCAL" && !named;
  DoorStatusLine(s);
  s.term.CursorRow = static_cast<int16_t>(s.m.screen.CursorRow());
  s.term.CursorCol = static_cast<int16_t>(s.m.screen.CursorCol());
  if (s.line.LocalMode) {
    s.m.ChooseConsole();  // no line: nothing the console could be
    DoorServeScreen(s);
    DoorLogStart(s);
    return;
  }
  DoorOpenLine(s);
  s.m.line->ClearCarrierEvent();
  s.supervision.CarrierArmed = true;
  DoorLogStart(s);
}

}  // namespace tw
