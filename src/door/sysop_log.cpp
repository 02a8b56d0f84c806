/*
 * Writes the session's events to the machine's log and sets the node number again before each one,
 * so that a line carries the number known at that moment. DoorLogStart keeps the line's kind in
 * LoggedLine, which doubles as the mark of an open start. DoorLogEnd writes only while that mark
 * is set and then clears it, so a second end adds nothing.
 */
#include "door/sysop_log.h"

#include "platform/files/files.h"
#include "platform/machine/node_facts.h"

namespace tw {

namespace {

using Level = pf::EventLog::Level;

std::string Caller(const DoorSession& s) { return "caller \"" + s.caller.UserName + "\""; }

}  // namespace

std::string DoorLineKind(const DoorSession& s) {
  if (s.line.LocalMode) return "local";
  // With no line open and UseFossil set, this gives "stdio none".
  return (s.line.UseFossil ? "stdio " : "") + (s.m.line ? pf::LineKind(*s.m.line) : std::string("none"));
}

void DoorLogNode(DoorSession& s) {
  if (s.m.log) s.m.log->SetNode(s.line.NodeNumber);
}

void DoorLogStart(DoorSession& s) {
  DoorLogNode(s);
  s.LoggedLine = DoorLineKind(s);
  std::string line = "start: " + Caller(s) + ", line " + s.LoggedLine;
  if (!s.DropPath.empty()) line += ", drop file " + pf::FileSubject(s.DropPath);
  s.m.Log(Level::kInfo, line);
}

void DoorLogEnd(DoorSession& s, std::string_view how) {
  if (s.LoggedLine.empty()) return;  // no start, no end
  DoorLogNode(s);
  s.m.Log(Level::kInfo, "end: " + Caller(s) + ", line " + s.LoggedLine + ", " + std::string(how));
  s.LoggedLine.clear();
}

void DoorLogNote(DoorSession& s, std::string_view note) {
  DoorLogNode(s);
  s.m.Log(Level::kWarning, "note: " + std::string(note));
}

void DoorLogFailure(DoorSession& s, std::string_view text) {
  DoorLogNode(s);
  s.m.Log(Level::kError, "failure: " + std::string(text));
}

void DoorSetFailure(DoorSession& s, std::string_view text) {
  s.m.failure = "tackwall: " + std::string(text);
  DoorLogFailure(s, text);
}

}  // namespace tw
