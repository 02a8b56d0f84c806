// The command interpreter the sysop can leave to.
#pragma once

#include <memory>

namespace pf {

class Console;

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs the command interpreter (COMSPEC, else SHELL, else /bin/sh)
  // interactively on the sysop's terminal and waits for it to end. The
  // console is suspended around it.
  virtual void Run(Console& console) = 0;
};

std::unique_ptr<Shell> MakeRealShell();

}  // namespace pf
