// The drop-file reader is chosen by how DropPath ends; the first name that
// matches wins (door/getsys/common.cpp, DropKindForPath).
#include <algorithm>

#include "door/dframex/startup.h"
#include "door/getsys/getsys.h"
#include "door/text.h"

namespace tw {

namespace {

// GTUSER.BBS carries neither port nor node: the configuration file's lines 5
// and 6 give them. A line that is missing counts as 0, and anything below 1
// becomes 1.
void SetGtUserPortAndNode(DoorSession& s, const std::string& port_line, const std::string& node_line) {
  s.ComPort = Int16Saturated(std::max<int32_t>(1, IntValue(Trim(port_line))));
  s.NodeNumber = Int16Saturated(std::max<int32_t>(1, IntValue(Trim(node_line))));
}

}  // namespace

bool ReadDropFileByName(DoorSession& s, const std::string& port_line, const std::string& node_line) {
  switch (DropKindForPath(s.DropPath)) {
    case 1:
      ReadPcBoardSys(s);
      return true;
    case 2:
      ReadUsersSys(s);
      return true;
    case 3:
      ReadDoorSys(s);
      return true;
    case 4:
      ReadCallInfoBbs(s);
      return true;
    case 6:
      ReadDorInfoDef(s);
      return true;
    case 7:
      ReadSfDoorsDat(s);
      return true;
    case 8: {
      const std::string userinfo = s.DropPath;
      s.DropPath = DoorSysBeside(userinfo);
      ReadDoorSys(s);
      s.DropPath = userinfo;
      ReadUserInfoDat(s);
      return true;
    }
    case 9:
      SetGtUserPortAndNode(s, port_line, node_line);
      ReadGtUserBbs(s);
      return true;
    case 10:
      ReadTriBbsSys(s);
      return true;
    default:
      return false;
  }
}

}  // namespace tw
