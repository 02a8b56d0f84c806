// The drop-file reader is chosen by how DropPath ends.
#include "door/dframex/startup.h"
#include "platform/files.h"

namespace tw {

bool ReadDropFileByName(DoorSession& s, const std::string&) {
  // Readers land with the remote-session work; until then every named drop
  // file is unreadable.
  throw pf::DosError(pf::dos::kFileNotFound, s.DropPath);
}

}  // namespace tw
