// The sysop's console: shows the local screen and reads the sysop keyboard.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/console/screen.h"
#include "platform/line/line_devices.h"
#include "platform/machine/clock.h"

namespace pf {

// Door key codes: first byte + 256 x second byte of a DOS key string, so an
// extended key (a zero byte and a scan code) is its scan code x 256.
namespace key {
constexpr int kBackspace = 8, kEnter = 13, kEsc = 27;
constexpr int kAltX = 11520, kAltN = 12544;
constexpr int kF1 = 15104, kF2 = 15360, kF3 = 15616, kF4 = 15872, kF5 = 16128, kF6 = 16384;
constexpr int kF7 = 16640, kF8 = 16896, kF9 = 17152, kF10 = 17408;
constexpr int kHome = 18176, kUp = 18432, kPgUp = 18688, kLeft = 19200, kRight = 19712;
constexpr int kEnd = 20224, kDown = 20480, kPgDn = 20736, kIns = 20992, kDel = 21248;
}  // namespace key

// The DOS key string of a code: one character below 256, else a zero byte
// followed by the scan code.
std::string KeyString(int code);
// The code of a DOS key string (empty gives 0).
int KeyCode(std::string_view key);

class Console {
 public:
  virtual ~Console() = default;
  // A sysop sits at a real terminal (F5 can only come from one).
  virtual bool Present() const = 0;
  // Bring the terminal up to date with the screen (only what changed).
  virtual void Paint(const LocalScreen& screen) = 0;
  // One key as a DOS key string, or empty when none is waiting. Never blocks.
  virtual std::string ReadKey() = 0;
  // Keys already read from the terminal and not yet returned.
  virtual bool Pending() const = 0;
  // Descriptor to wait on for keys, -1 for none.
  virtual int PollFd() const = 0;
  // Descriptor that becomes ready when the console has work of its own
  // (consoles attached from elsewhere connecting, sending keys, taking
  // their output), -1 for none. Every wait of the door watches it and calls
  // Service() when it wakes; its being ready is no key.
  virtual int ServiceFd() const { return -1; }
  virtual void Service() {}
  // How long until Service has work that no descriptor announces (a
  // connection's time to say hello running out): every wait of the door
  // ends by then. -1 for none, which leaves the waits as they are.
  virtual int ServiceDueInMs() const { return -1; }
  virtual void FlushKeys() = 0;
  // Hand the terminal to another program (the shell) and take it back.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // The descriptor of the sysop's terminal when it is not the door's own
  // standard input and output (a tty named by TACKWALL_CONSOLE), so that a
  // program run for the sysop can be given it; -1 otherwise.
  virtual int TerminalFd() const { return -1; }
  // F5 came from a sysop who is not at this process's terminal (an attached
  // console): the console runs the shell for that sysop itself and gives
  // true; false leaves it to the shell. Its waits go through wait, which
  // serves the door's other work meanwhile (empty: the console's own).
  virtual bool RunShellElsewhere(const SideWait& wait) {
    (void)wait;
    return false;
  }
  bool RunShellElsewhere() { return RunShellElsewhere(SideWait{}); }
  // Give the terminal back as it was found, with the line the door printed
  // last on the screen left on it as plain text. Safe to call twice.
  virtual void Close() = 0;
  // A line for Close to leave on the terminal after that one.
  virtual void SetFarewell(const std::string& line) { (void)line; }
  // The descriptor is this console's terminal (whatever its name).
  virtual bool OnTerminal(int fd) const {
    (void)fd;
    return false;
  }
};

// No sysop terminal: the screen is still emulated, nothing is shown, no keys.
std::unique_ptr<Console> MakeHeadlessConsole();

struct ConsoleChoice {
  std::unique_ptr<Console> console;
  std::optional<DeviceId> device;  // the console's terminal, when one was opened
  std::string notice;              // why there is none, for standard error; empty when nothing is worth saying
};

// The sysop terminal chosen by TACKWALL_CONSOLE (a tty path, or "none"), else
// the door's own terminal when standard input and output are a terminal.
// Never a terminal that is the caller's line (by device, whatever the name):
// then, and when the named one cannot be opened, the console is headless and
// the notice says why (unless standard error is itself the caller's line).
ConsoleChoice OpenSysopConsole(const char* console_env, const LineDevices& line);

}  // namespace pf
