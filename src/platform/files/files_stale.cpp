// Work files that a replacement cut short (the door killed between creating
// its new file and renaming it over the old one) leaves beside a file:
// ".NAME.<pid>.<n>.tmp", named after the file and the door that made it.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "platform/files/files.h"
#include "platform/files/files_internal.h"

namespace pf {

namespace {

// The pid in ".NAME.<pid>.<n>.tmp" for the file NAME, or 0 when the entry is
// not such a work file.
long WorkFileOwner(std::string_view entry, std::string_view base) {
  const std::string head = "." + std::string(base) + ".";
  if (entry.size() <= head.size() || entry.substr(0, head.size()) != head) return 0;
  std::string_view rest = entry.substr(head.size());
  long pid = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
  if (ec != std::errc() || pid <= 0 || end == rest.data() + rest.size() || *end != '.') return 0;
  rest = rest.substr(static_cast<size_t>(end - rest.data()) + 1);
  unsigned n = 0;
  auto [end2, ec2] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  if (ec2 != std::errc() || std::string_view(end2, rest.data() + rest.size() - end2) != ".tmp") return 0;
  return pid;
}

// A process that is gone (another one may have been given its number since;
// that one's files are left alone).
bool Gone(long pid) { return pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

int RemoveStaleReplacements(std::string_view dos_name) {
  const std::string path = files_detail::Resolve(dos_name).path;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return 0;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 0;
  int removed = 0;
  while (dirent* e = ::readdir(d)) {
    const long pid = WorkFileOwner(e->d_name, base.size() > 200 ? std::string_view(base).substr(0, 200) : base);
    if (pid == 0 || !Gone(pid)) continue;
    const std::string full = dir + "/" + e->d_name;
    struct stat st {};
    // Only a plain file of this door's user: nothing else in the BBS's
    // directory is touched.
    if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlink(full.c_str()) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

}  // namespace pf
