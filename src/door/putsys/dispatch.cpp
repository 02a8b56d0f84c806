// The session end's write-back: the drop file in the format it was read.
#include "door/putsys/putsys.h"

namespace tw {

bool WriteDropFileBack(DoorSession& s) {
  switch (s.DropKind) {
    case 1:
      WritePcbUserRecord(s);
      WritePcBoardSys(s);
      return true;
    case 2:
      WritePcbUserRecord(s);
      WritePcBoardSys(s);
      WriteUsersSysHeader(s);
      return true;
    case 3:
      WriteDoorSys(s);
      return true;
    case 4:
      WriteCallInfoBbs(s);
      return true;
    case 6:
      WriteDorInfoDef(s);
      return true;
    case 7:
      WriteSfDoorsDat(s);
      return true;
    case 8:
      WriteUserInfoDat(s);
      return true;
    case 9:  // GTUSER.BBS is not written back
      return true;
    case 10:
      WriteTriBbsSys(s);
      return true;
    default:
      return false;
  }
}

}  // namespace tw
