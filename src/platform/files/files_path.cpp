// DOS names on the Linux disk, and failures as DOS error numbers.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/files_internal.h"

namespace pf {

DosError::DosError(int number, const std::string& detail, int location, std::string subject, std::string cause)
    : std::runtime_error("DOS error " + std::to_string(number) + ": " + detail),
      number_(number),
      location_(location),
      subject_(std::move(subject)),
      cause_(std::move(cause)) {}

// errno to DOS error number:
//   ENOENT 53 (the resolver turns it into 76 when a directory was missing)
//   ENOTDIR 76; EACCES, EPERM, EROFS 70; ENOSPC, EDQUOT 61; EIO 57;
//   ENAMETOOLONG, EINVAL 64; EISDIR 75; EBADF 52; anything else 57.
int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return dos::kFileNotFound;
    case ENOTDIR:
      return dos::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return dos::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return dos::kDiskFull;
    case EIO:
      return dos::kDeviceIo;
    case ENAMETOOLONG:
    case EINVAL:
      return dos::kBadFileName;
    case EISDIR:
      return dos::kPathFileAccess;
    case EBADF:
      return dos::kBadFileNumber;
    default:
      return dos::kDeviceIo;
  }
}

namespace files_detail {

int ErrorFor(int err, const Resolved& name, bool creating) {
  if (err == ENOENT && (creating || name.dir_missing)) return dos::kPathNotFound;
  return DosErrorFromErrno(err);
}

std::string SubjectOf(const Resolved& name, std::string_view dos_name) {
  if (name.path.empty()) return "(no file name)";
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(name.path, ec);
  std::string subject = ec ? name.path : path.lexically_normal().string();
  if (dos_name != name.path) subject += " (" + std::string(dos_name) + ")";
  return subject;
}

void Fail(int err, const Resolved& name, std::string_view op, std::string_view dos_name, bool creating) {
  std::string detail(op);
  detail += ' ';
  detail += dos_name;
  if (name.path != dos_name) detail += " (" + name.path + ")";
  detail += ": ";
  detail += std::strerror(err);
  throw DosError(ErrorFor(err, name, creating), detail, 0, SubjectOf(name, dos_name));
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Letters compare without case; only the ASCII letters have a case (the
// bytes above 127 of a code page 437 name are compared as they are).
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, std::string_view component) {
  if (dir.empty()) return std::string(component);
  std::string out = dir;
  if (out.back() != '/') out += '/';
  out += component;
  return out;
}

// The entry of dir whose name equals component but for case. When several
// do, the first in byte order wins, so the choice does not depend on the
// order the directory happens to list them in.
std::optional<std::string> FindIgnoringCase(const std::string& dir, std::string_view component) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (SameIgnoringCase(name, component) && (!best || name < *best)) best = std::string(name);
  }
  ::closedir(d);
  return best;
}

}  // namespace

Resolved Resolve(std::string_view dos_name) {
  Resolved out;
  std::string_view rest = dos_name;
  // A drive letter is dropped: "C:\BBS" is /BBS, "C:FILE" is FILE here.
  if (rest.size() >= 2 && rest[1] == ':' && ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z')))
    rest.remove_prefix(2);
  if (rest.empty()) {
    out.path = dos_name.empty() ? "" : ".";
    return out;
  }

  const bool absolute = IsSeparator(rest.front());
  std::vector<std::string_view> parts;
  for (size_t i = 0; i < rest.size();) {
    size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    if (j > i) parts.push_back(rest.substr(i, j - i));
    i = j + 1;
  }

  // The name as written, separators turned round. When it exists as it is,
  // that is the answer (one stat, no directory read).
  std::string plain = absolute ? "/" : "";
  for (std::string_view p : parts) plain = Join(plain, p);
  if (plain.empty()) plain = absolute ? "/" : ".";
  if (Exists(plain)) {
    out.path = std::move(plain);
    return out;
  }

  std::string path = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    std::string exact = Join(path, part);
    if (part == "." || part == ".." || Exists(exact)) {
      path = std::move(exact);
      continue;
    }
    if (auto found = FindIgnoringCase(path, part)) {
      path = Join(path, *found);
      continue;
    }
    // Nothing by this name: it and everything after it stay as written.
    for (size_t k = i; k < parts.size(); ++k) path = Join(path, parts[k]);
    out.dir_missing = i + 1 < parts.size();
    break;
  }
  out.path = std::move(path);
  return out;
}

Resolved ResolveForUse(std::string_view dos_name) {
  if (dos_name.empty()) throw DosError(dos::kBadFileName, "empty file name", 0, SubjectOf({}, dos_name));
  return Resolve(dos_name);
}

}  // namespace files_detail

std::string FileSubject(std::string_view dos_name) {
  return files_detail::SubjectOf(dos_name.empty() ? files_detail::Resolved{} : files_detail::Resolve(dos_name),
                                 dos_name);
}

std::string ResolvePath(std::string_view dos_name) { return files_detail::Resolve(dos_name).path; }

bool FileExists(std::string_view dos_name) {
  if (dos_name.empty()) return false;
  struct stat st;
  return ::stat(files_detail::Resolve(dos_name).path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view dos_name) {
  struct stat st;
  const std::string path = dos_name.empty() ? std::string(".") : files_detail::Resolve(dos_name).path;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace pf
