// What the door tells consoles attached from elsewhere: its screen, served
// once the node and the line are known, and what the session is doing.
#include "door/door.h"

namespace tw {

namespace {

pf::NodeFacts Facts(DoorSession& s) {
  pf::NodeFacts f;
  f.node = s.NodeNumber;
  f.caller = s.UserName;
  f.minutes_left = s.TimeLeft;
  f.idle_seconds = SecondsSince(s.LastKeySecond, SteadySecond(s));
  f.doing = IsOn(s.ChatActive) ? "chat" : s.Activity;
  if (IsOn(s.LocalMode)) {
    f.line = "local";
  } else {
    f.line = (IsOn(s.UseFossil) ? "stdio " : "") + (s.m.line ? pf::LineKind(*s.m.line) : std::string("none"));
  }
  return f;
}

}  // namespace

void DoorActivity(DoorSession& s, std::string_view doing) { s.Activity = doing; }

void DoorServeScreen(DoorSession& s) {
  s.m.describe = [&s] { return Facts(s); };
  s.m.ServeScreen(s.NodeNumber);
}

}  // namespace tw
