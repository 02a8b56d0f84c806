// DOOR32.SYS: 11 lines, each trimmed, each as its line table says
// (door/drop_lines.cpp); lines past the eleventh are not read.
//
// Line 1 is the comm type (0 local, 1 serial, 2 telnet), line 2 the handle
// of the caller's connection, a descriptor the BBS left open for the door
// (-1 or 0 when it gave none, or when the caller is on standard I/O). A
// handle is a plain decimal number, a minus sign allowed: anything else
// ("3x", "+3", an empty line) names no descriptor, and the line it was to
// be is refused when the door opens it. The rest: speed, BBS software, user
// record, real name, alias, security level, minutes left, emulation (0
// ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 all) and node.
// The facts the format lacks are set as the DORINFOx.DEF and TRIBBS.SYS
// readers set them.
#include <algorithm>

#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/text.h"

namespace tw {

namespace {

constexpr int32_t kLocal = 0, kSerial = 1, kTelnet = 2;

bool IsPlainNumber(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A refused handle as the sysop's failure line names it: its first 20
// characters, a control byte shown as "?".
std::string AsNamed(std::string_view handle) {
  std::string shown;
  for (char c : handle.substr(0, 20)) shown += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
  return handle.size() > 20 ? shown + "..." : shown;
}

}  // namespace

void ReadDoor32Sys(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kDoor32Sys);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] {
    const auto l = getsys::ReadLines(s, droplines::Door32Lines(), true);
    const int32_t comm_type = IntValue(l[1]);
    const int32_t handle = IntValue(l[2]);
    // The format's line is port 1: comm type 0 is a local caller unless the
    // sysop named a line for it (/FD or TACKWALL_COM1).
    if (comm_type == kLocal && !SysopNamedLine(s, 1)) {
      s.line.ComPort = 0;
      s.line.LocalMode = true;
      s.line.ConnectSpeed = s.line.PortSpeed = "LOCAL";
      s.caller.IsSysop = true;
    } else {
      s.line.ComPort = 1;
      s.line.LocalMode = false;
      s.line.ConnectSpeed = s.line.PortSpeed = l[3];
      s.caller.IsSysop = s.caller.UserRecord == 1;
      const bool connection = comm_type == kSerial || comm_type == kTelnet;
      if (connection && !IsPlainNumber(l[2])) {
        s.line.DropLineBadHandle = AsNamed(l[2]);
        s.line.DropLineHandle = -1;
        s.line.DropLineStdio = false;
      } else {
        s.line.DropLineHandle = connection && handle >= 0 ? handle : -1;
        s.line.DropLineStdio = comm_type == kTelnet && handle < 0;
      }
    }
  });
  s.sysop.LocalDisplay = true;
  getsys::LogonFromClock(s);
  s.caller.TimesOn = 1;
  s.caller.LastCallDate = "01-01-80";
}

}  // namespace tw
