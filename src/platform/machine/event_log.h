// The door's log for the sysop: one plain line per event (a session's start
// and end, a failure, a note), so that what went wrong can be read after
// the door has ended, also where its standard error was the caller's line.
// It goes to the system log (ident "tackwall", facility user, with the pid:
// journalctl -t tackwall), or, when TACKWALL_LOG names a file, is appended
// there with the date, the time and the pid.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/clock.h"

namespace pf {

class EventLog {
 public:
  enum class Level { kInfo, kNotice, kWarning, kError };

  EventLog() = default;
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;
  virtual ~EventLog() = default;

  // The node the door runs for, put in front of every line from then on
  // ("node 3 "); 0, before it is known, puts nothing.
  void SetNode(int node) { node_ = node; }
  // One event. Every control byte in the text (a caller's name and a path
  // come from elsewhere) is shown instead of written (PrintableText), so no
  // value in it can end the line or begin another. Never fails: a log that
  // cannot be written loses the line, and the door goes on.
  void Write(Level level, std::string_view text);

 protected:
  // The whole line, printable, without a line end.
  virtual void Put(Level level, const std::string& line) = 0;

 private:
  int node_ = 0;
};

// The syslog priority of a level: LOG_INFO, LOG_NOTICE, LOG_WARNING, LOG_ERR.
int SyslogPriority(EventLog::Level level);

// Where syslog lines go: a priority and the line.
using SyslogSink = std::function<void(int priority, const std::string& line)>;
// The system's: openlog("tackwall", LOG_PID, LOG_USER) before the first
// line, then one syslog call per line, the line never taken as a format.
SyslogSink SystemSyslog();

// The system log through sink.
std::unique_ptr<EventLog> MakeSyslogLog(SyslogSink sink);
// Appends each line to the file at path (made when missing) through the
// file services, as "yyyy-mm-dd hh:mm:ss tackwall[pid]: line", the time
// from clock. A line that cannot be appended goes to `fallback` instead,
// the first such time after a line that says why.
std::unique_ptr<EventLog> MakeFileLog(std::string path, Clock& clock, long pid, SyslogSink fallback);
// The door's log: the file TACKWALL_LOG names, else the system log.
std::unique_ptr<EventLog> MakeDoorLog(const std::function<std::string(const std::string&)>& getenv, Clock& clock);

}  // namespace pf
