// The session end's write-back: the drop file in the format it was read.
#include "door/drop_formats.h"
#include "door/putsys/putsys.h"

namespace tw {

bool WriteDropFileBack(DoorSession& s) {
  const DropFormatRow* format = FindFormat(FormatOf(s));
  if (format == nullptr) return false;
  for (DropFileStep write : format->write)
    if (write != nullptr) write(s);
  return true;
}

}  // namespace tw
