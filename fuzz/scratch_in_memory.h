// For the targets that work on files: their scratch directories go where
// the system keeps files in memory (the store flushes what it writes, which
// on a disk would cost more than the rest of a run), unless TMPDIR says
// otherwise.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  struct stat st {};
  if (getenv("TMPDIR") == nullptr && stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) setenv("TMPDIR", "/dev/shm", 0);
  return 0;
}
