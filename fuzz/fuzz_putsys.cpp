// Read, write back, read again: the input is a drop file of every text
// format and of PCBOARD.SYS in turn. Where the door takes it, the file it
// writes back is one it takes again, and a second round writes it back
// unchanged: the write-back is a fixed point after one round.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/door.h"
#include "door/end.h"
#include "platform/files/files.h"
#include "scratch_in_memory.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace {

// One session on the files as they are: start-up, then the session end that
// writes the drop file back. False when the door would not start on them or
// could not write them back (the BBS's file is then left as it was).
bool Round(const std::string& config) {
  tw::test::Harness h;
  try {
    h.Start(config);
  } catch (const tw::SessionEnd&) {
    return false;
  } catch (const pf::DosError&) {
    return false;
  }
  try {
    tw::DoorShutdown(h.session(), "N");
  } catch (const tw::SessionEnd&) {
    return true;
  } catch (const pf::DosError&) {
    return false;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"DOOR.SYS", "CALLINFO.BBS", "DORINFO1.DEF", "SFDOORS.DAT", "TRIBBS.SYS", "PCBOARD.SYS"}) {
    tw::test::TempDir dir;
    dir.Write("DOOR.CFG", std::string(name) + "\r\nFuzz BBS\r\nPat\r\nSysop\r\n");
    dir.Write(name, bytes);
    // PCBOARD.SYS takes the caller from the user file PCBOARD.DAT names.
    dir.Write("PCBOARD.DAT", std::string(28, '\n') + dir.path() + "/PCBUSERS\n" + std::string(90, '\n'));
    dir.Write("PCBUSERS", std::string(10 * 400, ' '));
    if (!Round("DOOR.CFG")) continue;
    const std::string once = dir.Read(name), users_once = dir.Read("PCBUSERS");
    if (!Round("DOOR.CFG")) __builtin_trap();  // the door does not take what it wrote itself
    if (dir.Read(name) != once || dir.Read("PCBUSERS") != users_once) __builtin_trap();
  }
  return 0;
}
