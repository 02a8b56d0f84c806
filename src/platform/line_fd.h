// The descriptor line underneath every real line: a tty, pty, socket, pipe
// or the standard input/output pair, read without blocking and written
// without buffering. The opener builds one from a LineRequest; tests build
// one straight from descriptors.
#pragma once

#include <functional>
#include <memory>

#include "platform/line.h"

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

// True once SIGHUP or SIGTERM has been caught (InstallLineSignals): every line then
// reports the carrier gone.
bool HangUpSignalled();

}  // namespace pf
