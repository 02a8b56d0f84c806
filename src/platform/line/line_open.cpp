// Opening the caller's line: what a port number or the standard-I/O switch
// names on this machine.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/files/errno_cause.h"
#include "platform/files/files.h"
#include "platform/line/inherited_fds.h"
#include "platform/line/line.h"
#include "platform/line/line_devices.h"
#include "platform/line/line_fd.h"
#include "platform/line/telnet.h"
#include "platform/machine/environment.h"

namespace pf {

namespace {

// The line that cannot be opened, named for the sysop by what chose it,
// and why ("permission denied", "no such file", "not open").
[[noreturn]] void Unavailable(const std::string& detail, const std::string& subject, const std::string& cause) {
  throw DosError(dos::kDeviceUnavailable, detail, 0, subject, cause);
}

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// "fd:<k>" or "telnet:<k>": a descriptor of the BBS's that is open.
int OpenFdOfValue(const std::string& value, const std::string& subject) {
  const std::optional<int> named = DescriptorOfValue(value);
  if (!named) Unavailable("bad line descriptor \"" + value + "\"", subject, "no descriptor number");
  const int fd = *named;
  if (!IsOpen(fd)) Unavailable("line descriptor " + std::to_string(fd) + " is not open", subject, ErrnoCause(EBADF));
  if (OpenedByTheDoor(fd)) {
    Unavailable("line descriptor " + std::to_string(fd) + " is one the door opened itself, not the BBS's", subject,
                "the door's own");
  }
  return fd;
}

// Standard input or output is the sysop's own terminal when it is the tty
// TACKWALL_CONSOLE names. With TACKWALL_CONSOLE unset (or "none") the sysop
// console never takes standard I/O from a door started with /FD, so there it
// is the caller's connection, also when it is the door's controlling
// terminal: that is how a BBS that runs its doors on a pty hands them the
// caller, and the warning would otherwise greet every such caller again at
// each re-initialisation of an idle line.
bool IsSysopTerminal(int fd) {
  std::string console = EnvironmentValue("TACKWALL_CONSOLE");
  if (console.empty() || console == "none" || !isatty(fd)) return false;
  struct stat named {
  }, mine{};
  return stat(console.c_str(), &named) == 0 && fstat(fd, &mine) == 0 && S_ISCHR(named.st_mode) &&
         named.st_rdev == mine.st_rdev;
}

class RealLineOpener final : public LineOpener {
 public:
  RealLineOpener() = default;
  ~RealLineOpener() override {
    for (auto& [path, fd] : held_) close(fd);
    for (auto& [value, fd] : connections_) close(fd);
  }
  RealLineOpener(const RealLineOpener&) = delete;
  RealLineOpener& operator=(const RealLineOpener&) = delete;

  LineOpenResult Open(const LineRequest& request) override {
    LineOpenResult result;
    if (request.fossil) {
      result = OpenStandardIo(request);
    } else if (request.port == 0 && EnvironmentValue("TACKWALL_COM0").empty()) {
      result.line = MakeNullLine();
    } else if (request.port < 0) {
      Unavailable("no port " + std::to_string(request.port), "port " + std::to_string(request.port), "no such port");
    } else {
      result.line = OpenPort(request);
    }
    return result;
  }

 private:
  // The BBS's connection on standard input and output, used as it is and
  // never closed. The driver counts as present when both are open and
  // neither is the sysop's terminal; otherwise the door shows its warning
  // and the line is still standard I/O (when open), its tty settings left to
  // the sysop console.
  static LineOpenResult OpenStandardIo(const LineRequest& request) {
    LineOpenResult result;
    if (!IsOpen(0) || !IsOpen(1)) {
      result.line = MakeNullLine();
      return result;
    }
    bool sysop = IsSysopTerminal(0) || IsSysopTerminal(1);
    DescriptorLineSetup setup;
    setup.read_fd = 0;
    setup.write_fd = 1;
    setup.take_tty = !sysop;
    setup.speed = request.speed;
    setup.handshake = request.handshake;
    result.line = MakeDescriptorLine(std::move(setup));
    result.fossil_status = sysop ? 0 : kFossilSignature;
    return result;
  }

  // The port's own variable names the line; without one, what the drop file
  // chose (standard I/O or a descriptor), else the serial device.
  std::unique_ptr<Line> OpenPort(const LineRequest& request) {
    const std::string variable = "TACKWALL_COM" + std::to_string(request.port);
    std::string value = EnvironmentValue(variable);
    std::string subject = variable + "=" + value;
    if (value.empty()) {
      const std::string unset = "port " + std::to_string(request.port) + ", " + variable + " not set";
      if (request.stdio) {
        subject = "standard input and output (the drop file's choice; " + unset + ")";
        if (!IsOpen(0) || !IsOpen(1)) Unavailable("standard input or output is not open", subject, ErrnoCause(EBADF));
        return OpenStandardIo(request).line;
      }
      if (request.bad_fd) {
        Unavailable("bad line descriptor \"" + *request.bad_fd + "\"",
                    "\"" + *request.bad_fd + "\" (the drop file's handle; " + unset + ")", "no descriptor number");
      }
      if (request.fd >= 0) {
        value = "fd:" + std::to_string(request.fd);
        subject = "descriptor " + std::to_string(request.fd) + " (the drop file's handle; " + unset + ")";
      } else {
        value = "/dev/ttyS" + std::to_string(request.port - 1);
        subject = value + " (" + unset + ")";
      }
    }
    DescriptorLineSetup setup;
    setup.take_tty = true;
    setup.speed = request.speed;
    setup.handshake = request.handshake;
    if (value.starts_with("fd:")) {
      // The BBS's descriptor: kept open across every close and re-open.
      setup.read_fd = setup.write_fd = OpenFdOfValue(value, subject);
    } else if (value.starts_with("telnet:")) {
      setup.read_fd = setup.write_fd = OpenFdOfValue(value, subject);
      // What was agreed with the client outlives a re-opening of the line;
      // the offers go out once, when the descriptor is first opened.
      std::shared_ptr<TelnetParser>& parser = telnet_[setup.read_fd];
      const bool first = parser == nullptr;
      if (first) parser = std::make_shared<TelnetParser>();
      return MakeTelnetLine(MakeDescriptorLine(std::move(setup)), parser, first);
    } else if (value.starts_with("tcp:")) {
      // The door's own connection, made once and held until the door ends,
      // so that a re-opening of the line never hangs up the caller.
      auto [at, made] = connections_.try_emplace(value, -1);
      if (made) {
        try {
          at->second = ConnectTcp(value.substr(4), subject);
        } catch (...) {
          connections_.erase(at);
          throw;
        }
      }
      setup.read_fd = setup.write_fd = at->second;
    } else {
      int fd = open(value.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        const int err = errno;
        Unavailable(value + ": " + std::strerror(err), subject, ErrnoCause(err));
      }
      // The first opening of a device is held until the door ends, so that
      // closing the line for a re-initialisation is never the device's last
      // close: a pty's master does not see its slave go away, and a serial
      // port keeps DTR whatever HUPCL says.
      if (!held_.contains(value)) {
        int keep = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (keep >= 0) held_[value] = keep;
      }
      setup.read_fd = setup.write_fd = fd;
      setup.owns_fds = true;
    }
    return MakeDescriptorLine(std::move(setup));
  }

  std::map<std::string, int> held_;                      // device path -> the descriptor held
  std::map<std::string, int> connections_;               // "tcp:..." -> the door's connection
  std::map<int, std::shared_ptr<TelnetParser>> telnet_;  // telnet descriptor -> its protocol state
};

}  // namespace

std::unique_ptr<LineOpener> MakeRealLineOpener() {
  InstallLineSignals();
  return std::make_unique<RealLineOpener>();
}

}  // namespace pf
