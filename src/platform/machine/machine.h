// Everything the door kit reaches of the machine, in one place. The door
// session holds one; main() builds it from the real parts, tests from fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/screen.h"
#include "platform/line/line.h"
#include "platform/machine/clock.h"
#include "platform/machine/event_log.h"
#include "platform/machine/node_facts.h"
#include "platform/machine/shell.h"

namespace pf {

struct Machine {
  Machine() = default;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  // The real machine is a Machine with its clock inside, and is destroyed as
  // a Machine.
  virtual ~Machine() = default;

  Clock* clock = nullptr;  // not owned
  LocalScreen screen;
  std::unique_ptr<Console> console;
  std::unique_ptr<LineOpener> opener;
  std::unique_ptr<Line> line;  // the open line; a null line when none
  std::unique_ptr<Shell> shell;
  std::function<std::string(const std::string&)> getenv;  // unset reads as empty
  std::string command_tail;  // the command line after the program name, words joined by blanks
  // The same arguments one by one, as they were given (a path with a blank
  // in it is one of them); empty for a machine given only the tail (tests).
  std::vector<std::string> arguments;
  int dos_major = 7, dos_minor = 10;

  // The real machine opens its sysop console only once it knows which
  // descriptors the caller's line is, so that the console is never the
  // caller's terminal. Given the open line's descriptors (none for no line),
  // it returns the console to use from then on, or null to keep the current
  // one. Empty for a machine whose console is set up front (tests).
  std::function<std::unique_ptr<Console>(const std::vector<int>& line_fds)> open_console;
  // The door may yet take its standard input and output as the caller's
  // line (its drop file chooses the line): until a line is open, the
  // console and the failure line keep off them.
  bool stdio_may_be_line = false;
  // Called once the line is chosen (opened, or known to be none) and again
  // whenever it is opened anew; the first paint calls it too, for a door that
  // ends before it chose a line.
  void ChooseConsole();

  // The real machine may serve the screen beyond this process (to sysop
  // consoles elsewhere) once the door knows its node number and its line:
  // the door asks for it with ServeScreen, once, and serve_screen is what the
  // machine's maker put there to do it. What the session is doing, when
  // someone asks, comes from describe, which the door kit sets. Both empty
  // for a machine of fakes.
  std::function<void(int node, const std::vector<int>& line_fds)> serve_screen;
  void ServeScreen(int node);
  std::function<NodeFacts()> describe;

  // True once the door has been asked to end from outside (SIGHUP, SIGTERM).
  std::function<bool()> end_signalled;
  bool EndSignalled() const { return end_signalled && end_signalled(); }

  // One plain line for the sysop naming what failed and where, set when the
  // door ends through the error trap or a refused start
  // ("tackwall: /srv/bbs/node3/DOOR.SYS: file not found (error 53)").
  std::string failure;
  // Writes a line on standard error unless that is the caller's line, or the
  // sysop's terminal that has the line already. Empty for a machine without
  // a standard error of its own (tests).
  std::function<void(const std::string& line)> tell_standard_error;
  // The command forms, told on standard error at the end after the failure
  // when the command line gave the door nothing to start from; empty
  // otherwise.
  std::string usage;
  // Writes text and a line end on standard error unless that is the
  // caller's line (also when it is the sysop's terminal). Empty for a
  // machine without a standard error of its own (tests).
  std::function<void(const std::string& text)> write_standard_error;
  // The end of the run: the last paint, then the console closed, which
  // leaves the line the door printed last on the sysop's terminal, and the
  // failure (when there is one) after it there and on standard error, then
  // the usage (when set) on standard error.
  void End();

  // The sysop's log (the system log, or the file TACKWALL_LOG names); null
  // for a machine that keeps none.
  std::unique_ptr<EventLog> log;
  void Log(EventLog::Level level, std::string_view text) {
    if (log) log->Write(level, text);
  }

  // Paint the sysop console when the screen changed since the last paint.
  void Paint();

  // What a wait watches besides its time, any of them or'ed together.
  enum WaitFor : unsigned {
    kForTime = 0,
    // The caller's bytes, and the hang-up that shows beside them; not while
    // the line's output is held (the door answers no more input then).
    kForInput = 1,
    kForKeys = 2,     // the sysop's keys
    kForEnd = 4,      // the door told to end from outside (SIGHUP, SIGTERM)
    kForDrained = 8,  // the line's queued output all gone, or nowhere to go
  };
  // Why a wait ended: what it was asked to watch for, a side descriptor,
  // its time, or kOther (room to write, an attached console, a signal).
  enum class Woke { kTime, kInput, kKey, kEnd, kDrained, kSide, kOther };
  static constexpr int64_t kNoDeadline = INT64_MAX;
  // The one wait of the door: every place that blocks comes here. It paints
  // the screen, sends the line's queued output (not while received bytes
  // wait to be read: what they bring goes out with it), then blocks until
  // what it was asked for, one of the side descriptors (marked), room to
  // write on the line, or until_ms on the monotonic clock (kNoDeadline: no
  // bound). Attached consoles are served whenever they are ready, and every
  // wait ends by the time one is due. What went out meanwhile is sent on.
  Woke Wait(int64_t until_ms, unsigned what, std::span<WaitFd> side = {});
  // The same for a program run for the sysop (the shell, its relay): its
  // own descriptors beside everything the door serves meanwhile. A wait
  // that ends for the door's work marks none of them.
  SideWait SideWaiter();
  // F5 on the door's console: the shell, with attached consoles served
  // while it runs.
  void RunShell();

  // Block until the line or the sysop keyboard has input, or ms have passed.
  void WaitForInput(int ms);
  // Wait seconds as the BIOS tick wait did: n x 18 ticks. With until_key, a
  // local key ends the wait early (the key stays unread). Output queued on
  // the line goes out meanwhile.
  void WaitSeconds(int n, bool until_key = false);
  // Before the line is closed: waits while queued output goes out, and gives
  // up once the peer has taken nothing for stuck_ms.
  void DrainOutput(int stuck_ms);
  // How long queued output has waited without the peer taking any of it, as
  // the waits above saw it (0 while nothing waits).
  int OutputStuckSeconds() const;

  // The open line's descriptors; none without a line.
  std::vector<int> LineDescriptors() const;

 private:
  // Hands the line's queue what the kernel takes now, and notes whether the
  // peer took any.
  void FlushLine();
  void NoteOutputProgress();
  // A wait of ms (negative: no bound), ended sooner when the console has
  // work due before then.
  int UntilServiceDue(int64_t ms) const;
  bool Drained() const;
  uint64_t painted_ = 0;
  int64_t stuck_since_ = -1;
  uint64_t taken_at_check_ = 0;
  bool console_chosen_ = false;
};

}  // namespace pf
