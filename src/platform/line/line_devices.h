// Which devices the caller's line can be in this run, so that nothing meant
// for the sysop (the console, the messages of a failed start) is ever put on
// it. Devices are compared, not names: a terminal reached as /dev/pts/3, as
// /dev/fd/0, as /proc/self/fd/1, as /dev/tty or through a descriptor left
// open by the BBS is one device.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// A character device by its device number; anything else (a socket, a
// pipe, a file) by its inode.
struct DeviceId {
  bool character = false;
  dev_t rdev = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const DeviceId& other) const;
};

// What a descriptor or a path is; empty when it is not open or not there.
// The controlling-terminal alias /dev/tty stands for the terminal it is.
std::optional<DeviceId> DeviceOfFd(int fd);
std::optional<DeviceId> DeviceOfPath(const std::string& path);

// The descriptor a line value "fd:<k>" or "telnet:<k>" names: decimal
// digits and nothing else after the prefix. None for any other value.
std::optional<int> DescriptorOfValue(std::string_view value);

class LineDevices {
 public:
  // Every device the line may be, from what chooses it: standard input and
  // output when /FD asks for them, each TACKWALL_COM<n> of the environment
  // (fd:<k>, telnet:<k> or a device path; a tcp: connection is made only
  // when the line opens, and counts as one of its descriptors), and the serial devices /dev/ttyS<k> that a
  // port without its own variable opens. `environ` lists the environment as
  // NAME=value texts.
  static LineDevices ForThisRun(bool stdio_is_line, const std::vector<std::string>& environ);

  // Adds a descriptor of the open line.
  void AddFd(int fd, std::string name) { Add(DeviceOfFd(fd), std::move(name)); }

  bool Contains(const DeviceId& id) const;
  bool ContainsFd(int fd) const;
  bool ContainsPath(const std::string& path) const;
  // The first way the line names the device, for a message ("fd:0",
  // "TACKWALL_COM1=/dev/pts/4", "/FD"); empty when it is not among them.
  std::string NameOf(const DeviceId& id) const;

 private:
  struct Entry {
    DeviceId id;
    std::string name;
  };
  void Add(std::optional<DeviceId> id, std::string name);
  std::vector<Entry> entries_;
};

// The process environment as NAME=value texts.
std::vector<std::string> ProcessEnvironment();

}  // namespace pf
