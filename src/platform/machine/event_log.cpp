#include "platform/machine/event_log.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdio>

#include "platform/console/printable.h"
#include "platform/files/files.h"

namespace pf {

void EventLog::Write(Level level, std::string_view text) {
  std::string line = node_ > 0 ? "node " + std::to_string(node_) + " " : std::string();
  line += PrintableText(text);
  try {
    Put(level, line);
  } catch (...) {
    // The log is never the reason a session fails.
  }
}

int SyslogPriority(EventLog::Level level) {
  switch (level) {
    case EventLog::Level::kInfo:
      return LOG_INFO;
    case EventLog::Level::kNotice:
      return LOG_NOTICE;
    case EventLog::Level::kWarning:
      return LOG_WARNING;
    case EventLog::Level::kError:
      break;
  }
  return LOG_ERR;
}

SyslogSink SystemSyslog() {
  return [](int priority, const std::string& line) {
    static const bool opened = [] {
      openlog("tackwall", LOG_PID, LOG_USER);
      return true;
    }();
    (void)opened;
    syslog(priority, "%s", line.c_str());
  };
}

namespace {

class SyslogLog final : public EventLog {
 public:
  explicit SyslogLog(SyslogSink sink) : sink_(std::move(sink)) {}

 protected:
  void Put(Level level, const std::string& line) override { sink_(SyslogPriority(level), line); }

 private:
  SyslogSink sink_;
};

class FileLog final : public EventLog {
 public:
  FileLog(std::string path, Clock& clock, long pid, SyslogSink fallback)
      : path_(std::move(path)), clock_(clock), pid_(pid), fallback_(std::move(fallback)) {}

 protected:
  void Put(Level level, const std::string& line) override {
    const Date d = clock_.Today();
    const TimeOfDay t = clock_.Time();
    char when[40];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, t.hour, t.minute,
                  t.second);
    try {
      AppendTextLine(path_, std::string(when) + " tackwall[" + std::to_string(pid_) + "]: " + line);
      return;
    } catch (const DosError& e) {
      if (!fell_back_) {
        fell_back_ = true;
        fallback_(SyslogPriority(Level::kWarning),
                  "note: cannot append to the log " + PrintableText(e.subject().empty() ? path_ : e.subject()) +
                      " (error " + std::to_string(e.number()) + "); its lines go to the system log");
      }
    }
    fallback_(SyslogPriority(level), line);
  }

 private:
  std::string path_;
  Clock& clock_;
  long pid_;
  SyslogSink fallback_;
  bool fell_back_ = false;
};

}  // namespace

std::unique_ptr<EventLog> MakeSyslogLog(SyslogSink sink) { return std::make_unique<SyslogLog>(std::move(sink)); }

std::unique_ptr<EventLog> MakeFileLog(std::string path, Clock& clock, long pid, SyslogSink fallback) {
  return std::make_unique<FileLog>(std::move(path), clock, pid, std::move(fallback));
}

std::unique_ptr<EventLog> MakeDoorLog(const std::function<std::string(const std::string&)>& getenv, Clock& clock) {
  const std::string file = getenv("TACKWALL_LOG");
  if (file.empty()) return MakeSyslogLog(SystemSyslog());
  return MakeFileLog(file, clock, static_cast<long>(getpid()), SystemSyslog());
}

}  // namespace pf
