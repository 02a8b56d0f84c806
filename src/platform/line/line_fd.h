// The descriptor line underneath every real line: a tty, pty, socket, pipe
// or the standard input/output pair, read without blocking and written
// without buffering. The opener builds one from a LineRequest; tests build
// one straight from descriptors.
#pragma once

#include <functional>
#include <memory>

#include "platform/line/line.h"

namespace pf {

// What a descriptor says about modem lines: none (a pty, socket or pipe, or
// a tty without them), or a tty with modem lines and DCD up or down.
enum class ModemState { kNoModemLines, kCarrier, kNoCarrier };

// Asks the descriptor (TIOCMGET).
ModemState ProbeModemLines(int fd);

// The question "modem lines, and is DCD up?" as the line asks it; tests give
// a fake in place of ProbeModemLines.
using ModemProbe = std::function<ModemState(int fd)>;

struct DescriptorLineSetup {
  int read_fd = -1;
  int write_fd = -1;
  // Close() closes the descriptors (the door opened them). Otherwise they
  // belong to the BBS: the line only stops using them.
  bool owns_fds = false;
  // A tty among the descriptors is put into raw 8-bit mode for the life of
  // the line and given back its own settings (HUPCL still cleared) on Close().
  bool take_tty = false;
  long speed = 0;     // 0 keeps the speed set
  int handshake = 3;  // bit 0: XON/XOFF, bit 1: RTS/CTS
  ModemProbe probe;   // empty: ProbeModemLines
};

std::unique_ptr<Line> MakeDescriptorLine(DescriptorLineSetup setup);

class TelnetParser;

// A line whose peer speaks telnet, on top of a descriptor line
// (line_telnet.cpp): negotiation answered and taken out of the input, 0xFF
// doubled in the output. The parser holds what was agreed; whoever opens the
// line keeps it, so that the line closed and opened again (the
// re-initialisation of an idle line) goes on where it was. With `offer`, the
// door's opening offers (character mode) are sent at once.
std::unique_ptr<Line> MakeTelnetLine(std::unique_ptr<Line> inner, std::shared_ptr<TelnetParser> parser, bool offer);

// Connects to "<host>:<port>" (a name or an address; "[::1]:7000" for an
// IPv6 one) and returns the connected socket, close-on-exec. A value that
// names no such place, a refused connection or one not made within a few
// seconds is DosError 68 (device unavailable) naming `subject`.
int ConnectTcp(const std::string& host_port, const std::string& subject);

// True once SIGHUP or SIGTERM has been caught (InstallLineSignals): every line then
// reports the carrier gone.
bool HangUpSignalled();

}  // namespace pf
