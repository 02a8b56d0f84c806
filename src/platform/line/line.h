// The caller's line: what the serial driver was. A tty (with or without modem
// lines), a pty, a socket or pipe handed over by descriptor, the door's own
// standard input and output, or nothing at all.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

class Line {
 public:
  virtual ~Line() = default;
  // Nonzero when a received byte is waiting. Finding the peer gone here
  // raises the carrier-loss event.
  virtual bool DataWaiting() = 0;
  // The next received byte, or -1 when none is waiting. Never blocks.
  virtual int ReadByte() = 0;
  // Sends all of text in order, never blocking: what the peer cannot take
  // yet is queued and goes out, in order, at the next Send or FlushOutput.
  // Output for received bytes still waiting to be read is gathered and goes
  // out with what those bytes bring, so a burst of typing costs one write.
  // Nothing more is sent once the carrier is lost (raising the event).
  virtual void Send(std::string_view text) = 0;
  // Hands the kernel what it takes now of the queued output; never blocks.
  virtual void FlushOutput() {}
  // From now on Send only queues, up to a bound: what is sent goes out at
  // the next FlushOutput, which every wait of the door makes, so a screen
  // drawn in many pieces goes out in one write, not one a piece.
  virtual void GatherOutput() {}
  // Bytes sent and not yet taken by the peer's side.
  virtual size_t QueuedOutput() const { return 0; }
  // Bytes the peer's side has taken since the line opened.
  virtual uint64_t OutputTaken() const { return 0; }
  // True while so much output waits that the door should stop answering the
  // caller's input (which only brings more) until some of it has gone: the
  // caller has stopped reading, or holds the output with XOFF or CTS.
  virtual bool OutputHeld() const { return false; }
  // Descriptor to wait on for room to write while output is queued, else -1.
  virtual int WriteFd() const { return -1; }
  // True when the carrier is gone: DCD off on a tty with modem lines, the
  // peer hung up on anything else.
  virtual bool CarrierLost() = 0;
  virtual void FlushInput() = 0;
  // Bytes already read from the descriptor and not yet returned.
  virtual bool Pending() const = 0;
  // Descriptor to wait on for received bytes, -1 for none (also while the
  // bytes already received fill the line's input buffer: it takes no more
  // until the door has read some).
  virtual int PollFd() const = 0;
  // A wait's poll has just found PollFd readable, and neither hung up nor
  // failed: the line's next look at the descriptor takes that answer, and
  // reads without polling it again where a read cannot block.
  virtual void NoteReadable() {}
  // Descriptor that a wait for PollFd also watches, because it becomes ready
  // only when the peer hangs up: a pipe of its own for the output that
  // nobody reads any more. -1 for none.
  virtual int HangUpFd() const { return -1; }
  // The descriptors the line reads and writes (none for no line), so that
  // nothing meant for the sysop is ever put on them.
  virtual std::vector<int> Descriptors() const { return {}; }
  // What the line speaks over its descriptors, where that is more than
  // their bytes ("telnet"); empty otherwise.
  virtual std::string_view Protocol() const { return {}; }
  // The carrier-loss event: set by the driver, cleared by the door.
  virtual bool CarrierEvent() const = 0;
  virtual void ClearCarrierEvent() = 0;
  virtual void Close() = 0;
};

// How the door asks for its line.
struct LineRequest {
  int port = 0;         // 0: no line, unless TACKWALL_COM0 names one
  int irq = 0;          // accepted, no effect
  long speed = 0;       // 0: keep the speed the BBS set
  int handshake = 3;    // 3: XON/XOFF and RTS/CTS
  bool fossil = false;  // the BBS's connection is standard input and output
  // What the drop file chose for the port, when TACKWALL_COM<port> does not
  // name its line: standard input and output, or a descriptor the BBS left
  // open (-1 for none). The fossil switch wins over both.
  bool stdio = false;
  int fd = -1;
  // The drop file's handle as it was written, when that is no plain
  // decimal number (fd is then -1): the line it names is refused.
  std::optional<std::string> bad_fd{};
};

// What a fossil driver answers when it is present: the standard-I/O line
// answers it too, and the door takes the line as the fossil's only then.
constexpr int kFossilSignature = 0x1954;

struct LineOpenResult {
  std::unique_ptr<Line> line;
  int fossil_status = 0;  // kFossilSignature when the standard-I/O "driver" is present
};

class LineOpener {
 public:
  virtual ~LineOpener() = default;
  // Throws DosError 68 ("Device unavailable") when the line cannot be opened.
  virtual LineOpenResult Open(const LineRequest& request) = 0;
};

// No line: sends nothing, never loses the carrier.
std::unique_ptr<Line> MakeNullLine();

// What the line's descriptor is: pty, tty, socket, pipe or file; "none"
// without one; what it speaks where that is more than bytes (telnet).
std::string LineKind(const Line& line);
// Every kind LineKind gives; the door adds "local" for a local session and
// "stdio " in front under /FD.
inline constexpr std::array<std::string_view, 7> kLineKinds = {"pty",  "tty",  "socket", "pipe",
                                                               "file", "none", "telnet"};

// The real lines: TACKWALL_COM<n> (a device path, fd:<k>, telnet:<k> for a
// descriptor whose peer speaks telnet, or tcp:<host>:<port> for a connection
// the door makes), else the drop file's choice, else /dev/ttyS<n-1>;
// /FD takes standard input and output, and reports the driver present when
// both are open and neither is the sysop's own terminal (the tty
// TACKWALL_CONSOLE names). Making the opener installs the line's signal
// handling (InstallLineSignals).
std::unique_ptr<LineOpener> MakeRealLineOpener();

// Installs the process-wide signal handling of the line: SIGPIPE ignored,
// SIGHUP and SIGTERM raised as carrier loss on every open line.
void InstallLineSignals();
// Readable once SIGHUP or SIGTERM has arrived (-1 before InstallLineSignals): a wait
// for input watches it so that a hang-up signal is never slept through.
int HangUpSignalFd();

}  // namespace pf
