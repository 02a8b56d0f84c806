#include "platform/node_facts.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

namespace pf {

namespace {

// A value ends at its line end: any control byte in one (a caller's name is
// what the BBS wrote) becomes a blank.
std::string Clean(std::string_view v) {
  std::string out(v);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return out;
}

int Number(std::string_view v) {
  long n = 0;
  std::from_chars(v.data(), v.data() + v.size(), n);
  return static_cast<int>(n);
}

}  // namespace

std::string EncodeFacts(const NodeFacts& f) {
  std::string out;
  auto put = [&](const char* name, std::string_view value) {
    out += name;
    out += '=';
    out += Clean(value);
    out += '\n';
  };
  put("node", std::to_string(f.node));
  put("pid", std::to_string(f.pid));
  put("caller", f.caller);
  put("minutes_left", std::to_string(f.minutes_left));
  put("idle_seconds", std::to_string(f.idle_seconds));
  put("doing", f.doing);
  put("line", f.line);
  return out;
}

std::optional<NodeFacts> DecodeFacts(std::string_view text) {
  NodeFacts f;
  bool any = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view item = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = item.substr(0, eq), value = item.substr(eq + 1);
    any = true;
    if (name == "node") f.node = Number(value);
    if (name == "pid") f.pid = Number(value);
    if (name == "caller") f.caller = value;
    if (name == "minutes_left") f.minutes_left = Number(value);
    if (name == "idle_seconds") f.idle_seconds = Number(value);
    if (name == "doing") f.doing = value;
    if (name == "line") f.line = value;
  }
  if (!any) return std::nullopt;
  return f;
}

std::string LineKind(const Line& line) {
  if (!line.Protocol().empty()) return std::string(line.Protocol());
  const std::vector<int> fds = line.Descriptors();
  if (fds.empty()) return "none";
  struct stat st {};
  if (fstat(fds.front(), &st) != 0) return "none";
  if (S_ISSOCK(st.st_mode)) return "socket";
  if (S_ISFIFO(st.st_mode)) return "pipe";
  if (S_ISCHR(st.st_mode) && isatty(fds.front())) {
    // A pty's slave has a pty number; a serial port has none.
    char name[64];
    if (ptsname_r(fds.front(), name, sizeof name) == 0 || ttyname_r(fds.front(), name, sizeof name) == 0) {
      if (std::string_view(name).starts_with("/dev/pts/")) return "pty";
    }
    return "tty";
  }
  return "file";
}

}  // namespace pf
