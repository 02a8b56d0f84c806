// What the door tells consoles attached from elsewhere: its screen, served
// once the node and the line are known, and what the session is doing.
#include "door/door.h"
#include "door/sysop_log.h"

namespace tw {

namespace {

pf::NodeFacts Facts(DoorSession& s) {
  pf::NodeFacts f;
  f.node = s.line.NodeNumber;
  f.caller = s.caller.UserName;
  f.minutes_left = s.supervision.TimeLeft;
  f.idle_seconds = SecondsSince(s.supervision.LastKeySecond, SteadySecond(s));
  f.doing = s.sysop.ChatActive ? "chat" : s.Activity;
  f.line = DoorLineKind(s);
  return f;
}

}  // namespace

void DoorActivity(DoorSession& s, std::string_view doing) { s.Activity = doing; }

void DoorServeScreen(DoorSession& s) {
  DoorLogNode(s);  // what the machine logs of serving names the node too
  s.m.describe = [&s] { return Facts(s); };
  s.m.ServeScreen(s.line.NodeNumber);
}

}  // namespace tw
