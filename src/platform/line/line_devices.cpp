#include "platform/line/line_devices.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace pf {

namespace {

// /dev/tty: whichever terminal is the process's controlling one.
constexpr unsigned kTtyAliasMajor = 5, kTtyAliasMinor = 0;

DeviceId IdOf(const struct stat& st) {
  DeviceId id;
  id.character = S_ISCHR(st.st_mode);
  if (id.character) {
    id.rdev = st.st_rdev;
  } else {
    id.dev = st.st_dev;
    id.ino = st.st_ino;
  }
  return id;
}

// The controlling terminal's device number, from the seventh field of
// /proc/self/stat (after the command name, which may hold blanks and
// parentheses of its own, so the fields are counted from its last ')').
std::optional<dev_t> ControllingTerminal() {
  std::ifstream f("/proc/self/stat");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t close = all.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(all.substr(close + 1));
  std::string state, ppid, pgrp, session;
  long tty_nr = 0;
  if (!(rest >> state >> ppid >> pgrp >> session >> tty_nr) || tty_nr == 0) return std::nullopt;
  const unsigned major = static_cast<unsigned>((tty_nr >> 8) & 0xfff);
  const unsigned minor = static_cast<unsigned>((tty_nr & 0xff) | ((tty_nr >> 12) & 0xfff00));
  return makedev(major, minor);
}

std::optional<DeviceId> Resolved(const struct stat& st) {
  DeviceId id = IdOf(st);
  if (id.character && major(id.rdev) == kTtyAliasMajor && minor(id.rdev) == kTtyAliasMinor) {
    std::optional<dev_t> tty = ControllingTerminal();
    if (!tty) return std::nullopt;  // no controlling terminal: /dev/tty opens nothing
    id.rdev = *tty;
  }
  return id;
}

// The port number of a TACKWALL_COM<n> variable (port 0 included), -1 when
// the name is not one.
int PortOfVariable(const std::string& name) {
  constexpr std::string_view kPrefix = "TACKWALL_COM";
  if (name.rfind(kPrefix, 0) != 0 || name.size() == kPrefix.size()) return -1;
  int n = 0;
  auto [end, ec] = std::from_chars(name.data() + kPrefix.size(), name.data() + name.size(), n);
  return ec == std::errc() && end == name.data() + name.size() && n >= 0 ? n : -1;
}

}  // namespace

std::optional<int> DescriptorOfValue(std::string_view value) {
  size_t prefix = 0;
  for (std::string_view p : {"fd:", "telnet:"})
    if (value.starts_with(p)) prefix = p.size();
  if (prefix == 0) return std::nullopt;
  const char* first = value.data() + prefix;
  const char* last = value.data() + value.size();
  int fd = -1;
  auto [end, ec] = std::from_chars(first, last, fd);
  if (first == last || *first < '0' || *first > '9' || ec != std::errc() || end != last) return std::nullopt;
  return fd;
}

bool DeviceId::operator==(const DeviceId& other) const {
  if (character != other.character) return false;
  return character ? rdev == other.rdev : dev == other.dev && ino == other.ino;
}

std::optional<DeviceId> DeviceOfFd(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return std::nullopt;
  return Resolved(st);
}

std::optional<DeviceId> DeviceOfPath(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
  return Resolved(st);
}

LineDevices LineDevices::ForThisRun(bool stdio_is_line, const std::vector<std::string>& environ) {
  LineDevices d;
  if (stdio_is_line) {
    d.Add(DeviceOfFd(STDIN_FILENO), "/FD");
    d.Add(DeviceOfFd(STDOUT_FILENO), "/FD");
  }
  std::vector<bool> port_named;
  for (const std::string& entry : environ) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = entry.substr(0, eq), value = entry.substr(eq + 1);
    const int port = PortOfVariable(name);
    if (port < 0 || value.empty()) continue;
    if (static_cast<size_t>(port) >= port_named.size()) port_named.resize(static_cast<size_t>(port) + 1);
    port_named[static_cast<size_t>(port)] = true;
    if (std::optional<int> fd = DescriptorOfValue(value)) {
      d.Add(DeviceOfFd(*fd), name + "=" + value);
    } else {
      d.Add(DeviceOfPath(value), name + "=" + value);
    }
  }
  // A port without a variable of its own is /dev/ttyS<n-1>.
  if (DIR* dev = opendir("/dev")) {
    while (dirent* e = readdir(dev)) {
      const std::string name = e->d_name;
      if (name.rfind("ttyS", 0) != 0) continue;
      int k = -1;
      auto [end, ec] = std::from_chars(name.data() + 4, name.data() + name.size(), k);
      if (ec != std::errc() || end != name.data() + name.size() || k < 0) continue;
      const size_t port = static_cast<size_t>(k) + 1;
      if (port < port_named.size() && port_named[port]) continue;
      d.Add(DeviceOfPath("/dev/" + name), "/dev/" + name);
    }
    closedir(dev);
  }
  return d;
}

void LineDevices::Add(std::optional<DeviceId> id, std::string name) {
  if (id) entries_.push_back({*id, std::move(name)});
}

bool LineDevices::Contains(const DeviceId& id) const { return !NameOf(id).empty(); }

bool LineDevices::ContainsFd(int fd) const {
  std::optional<DeviceId> id = DeviceOfFd(fd);
  return id && Contains(*id);
}

bool LineDevices::ContainsPath(const std::string& path) const {
  std::optional<DeviceId> id = DeviceOfPath(path);
  return id && Contains(*id);
}

std::string LineDevices::NameOf(const DeviceId& id) const {
  for (const Entry& e : entries_)
    if (e.id == id) return e.name;
  return {};
}

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> env;
  for (char** e = ::environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

}  // namespace pf
