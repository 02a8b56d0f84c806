#include "platform/line/inherited_fds.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <utility>

namespace pf {

namespace {

using FileId = std::pair<dev_t, ino_t>;

bool IdOf(int fd, FileId& id) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

struct Noted {
  bool taken = false;
  std::map<int, FileId> fds;
};

Noted& TheNote() {
  static Noted note;
  return note;
}

}  // namespace

void NoteInheritedDescriptors() {
  Noted& note = TheNote();
  note.fds.clear();
  note.taken = true;
  auto add = [&](int fd) {
    FileId id;
    if (IdOf(fd, id)) note.fds[fd] = id;
  };
  if (DIR* dir = opendir("/proc/self/fd")) {
    const int own = dirfd(dir);  // the listing's own, closed again below
    while (dirent* e = readdir(dir)) {
      char* end = nullptr;
      const long fd = std::strtol(e->d_name, &end, 10);
      if (end == e->d_name || *end != '\0' || fd == own) continue;
      add(static_cast<int>(fd));
    }
    closedir(dir);
    return;
  }
  // Without /proc: the numbers a BBS uses, one by one.
  for (int fd = 0; fd < 1024; ++fd)
    if (fcntl(fd, F_GETFD) != -1) add(fd);
}

bool OpenedByTheDoor(int fd) {
  const Noted& note = TheNote();
  FileId id;
  if (!note.taken || fd < 0 || !IdOf(fd, id)) return false;
  const auto it = note.fds.find(fd);
  return it == note.fds.end() || it->second != id;
}

}  // namespace pf
