// Every drop-file reader on arbitrary bytes: the text readers on one file,
// the PCBoard readers with the bytes as PCBOARD.SYS, USERS.SYS and user file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/end.h"
#include "door/getsys/getsys.h"
#include "platform/files/files.h"
#include "platform/machine/fake_clock.h"

namespace {
const std::string kDir = (std::filesystem::temp_directory_path() / "tw_fuzz_getsys").string();
void Put(const std::string& name, const std::string& bytes) {
  std::ofstream(kDir + "/" + name, std::ios::binary) << bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    std::filesystem::create_directories(kDir);
    Put("PCBOARD.DAT", std::string(28, '\n') + kDir + "/PCBUSERS\n" + std::string(90, '\n'));
    return true;
  }();
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"DORINFO1.DEF", "PCBOARD.SYS", "USERS.SYS", "PCBUSERS"}) Put(name, bytes);
  using Reader = void (*)(tw::DoorSession&);
  const std::pair<const char*, Reader> runs[] = {
      {"DORINFO1.DEF", tw::ReadDoorSys},     {"DORINFO1.DEF", tw::ReadCallInfoBbs},
      {"DORINFO1.DEF", tw::ReadUserInfoDat}, {"DORINFO1.DEF", tw::ReadDorInfoDef},
      {"DORINFO1.DEF", tw::ReadSfDoorsDat},  {"DORINFO1.DEF", tw::ReadGtUserBbs},
      {"DORINFO1.DEF", tw::ReadTriBbsSys},   {"DORINFO1.DEF", tw::ReadDoor32Sys},
      {"PCBOARD.SYS", tw::ReadPcBoardSys},   {"USERS.SYS", tw::ReadUsersSys}};
  for (const auto& [name, reader] : runs) {
    pf::FakeClock clock;
    pf::Machine m;
    m.clock = &clock;
    tw::DoorSession s(m);
    s.DropPath = kDir + "/" + name;
    try {
      reader(s);
    } catch (const pf::DosError&) {
    } catch (const tw::SessionEnd&) {
    }
  }
  return 0;
}
