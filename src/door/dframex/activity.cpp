// What the door tells consoles attached from elsewhere: its screen, served
// once the node and the line are known, and what the session is doing.
#include "door/door.h"
#include "door/sysop_log.h"

namespace tw {

namespace {

pf::NodeFacts Facts(DoorSession& s) {
  pf::NodeFacts f;
  f.node = s.NodeNumber;
  f.caller = s.UserName;
  f.minutes_left = s.TimeLeft;
  f.idle_seconds = SecondsSince(s.LastKeySecond, SteadySecond(s));
  f.doing = IsOn(s.ChatActive) ? "chat" : s.Activity;
  f.line = DoorLineKind(s);
  return f;
}

}  // namespace

void DoorActivity(DoorSession& s, std::string_view doing) { s.Activity = doing; }

void DoorServeScreen(DoorSession& s) {
  DoorLogNode(s);  // what the machine logs of serving names the node too
  s.m.describe = [&s] { return Facts(s); };
  s.m.ServeScreen(s.NodeNumber);
}

}  // namespace tw
