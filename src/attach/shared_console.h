// The sysop console of a running door: its own terminal (or none), and every
// console attached from elsewhere (tackwall --attach). All of them are shown
// the screen; the keys of all of them are the sysop's keys, the door's own
// terminal's first, as they come.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "attach/attach_server.h"
#include "platform/console/console.h"

namespace pf {

class SharedConsole final : public Console {
 public:
  explicit SharedConsole(std::unique_ptr<Console> own);
  ~SharedConsole() override { Close(); }

  // The door's own terminal from now on; the one before is closed. The new
  // one is shown the screen as last painted.
  void SetOwn(std::unique_ptr<Console> own);
  // Serves the screen to attached consoles from now on.
  void Serve(std::unique_ptr<AttachServer> server);
  AttachServer* server() { return server_.get(); }

  bool Present() const override;
  void Paint(const LocalScreen& screen) override;
  std::string ReadKey() override;
  bool Pending() const override;
  int PollFd() const override { return own_->PollFd(); }
  int ServiceFd() const override { return server_ ? server_->PollFd() : -1; }
  void Service() override;
  int ServiceDueInMs() const override { return server_ ? server_->DueInMs() : -1; }
  void FlushKeys() override;
  void Suspend() override { own_->Suspend(); }
  void Resume() override { own_->Resume(); }
  int TerminalFd() const override { return own_->TerminalFd(); }
  // The shell runs where F5 came from: for an attached console, there.
  using Console::RunShellElsewhere;
  bool RunShellElsewhere(const SideWait& wait) override;
  void Close() override;
  // The failure line and the terminal check are the door's own terminal's.
  void SetFarewell(const std::string& line) override { own_->SetFarewell(line); }
  bool OnTerminal(int fd) const override { return own_->OnTerminal(fd); }

 private:
  std::unique_ptr<Console> own_;
  std::unique_ptr<AttachServer> server_;
  std::optional<LocalScreen> painted_;
  uint64_t key_from_ = 0;  // the attached console the last key came from; 0 for the door's own
  static constexpr unsigned kServeEvery = 64;
  unsigned reads_ = 0;
};

}  // namespace pf
