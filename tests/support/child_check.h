// Checks inside a child process of a death test (EXPECT_EXIT), where process-
// wide state such as signal marks and moved standard I/O cannot reach other
// tests. A failed check says which and exits with 1; a child that passes
// exits with 0 itself.
#pragma once

#include <cstdio>
#include <cstdlib>

#define CHILD_CHECK(cond)                          \
  do {                                             \
    if (!(cond)) {                                 \
      std::fprintf(stderr, "failed: %s\n", #cond); \
      std::_Exit(1);                               \
    }                                              \
  } while (0)
