// GTUSER.BBS: one line of blank-separated fields, led by a security-level
// character and ended by the logon time; the fields are read as their table
// says (door/drop_lines.cpp).
#include <algorithm>
#include <array>
#include <vector>

#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/text.h"
#include "platform/files/files.h"

namespace tw {

namespace {

int32_t SecurityFromCode(unsigned char c) {
  if (c >= '0' && c <= '9') return 110 - c;  // "0" 62 ... "9" 53
  if (c >= 'A' && c <= 'Z') return 117 - c;  // "A" 52 ... "Z" 27
  if (c >= 'a' && c <= 'z') return 123 - c;  // "a" 26 ... "z" 1
  return 63;
}

}  // namespace

void ReadGtUserBbs(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kGtUserBbs);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] {
    const std::string line = Trim(pf::TextReader(s.DropPath, kMostDropFileBytes).ReadLineOrFail());
    if (line.empty())
      throw pf::DosError(pf::dos::kIllegalFunctionCall, s.DropPath + ": empty line", 0, pf::FileSubject(s.DropPath));
    s.caller.SecurityLevel = SecurityFromCode(static_cast<unsigned char>(line[0]));

    // Blank positions b1..b9 (0-based here); b7 is searched from two past b6.
    std::array<size_t, 10> b{};
    size_t from = 0;
    for (size_t k = 1; k <= 9; ++k) {
      b[k] = line.find(' ', from);
      if (b[k] == std::string::npos)
        throw pf::DosError(pf::dos::kIllegalFunctionCall, s.DropPath + ": too few fields", 0,
                           pf::FileSubject(s.DropPath));
      from = b[k] + (k == 6 ? 2 : 1);
    }
    std::vector<std::string> fields(9);  // slot 0 unused: fields count from 1
    for (size_t k = 1; k <= 8; ++k) fields[k] = Trim(std::string_view(line).substr(b[k], b[k + 1] - b[k]));
    getsys::ApplyLines(s, droplines::GtUserFields(), fields);
    if (line.find(" SY ") != std::string::npos) s.caller.IsSysop = true;
    const double a = NumericValue(fields[7]), limit_b = NumericValue(fields[8]);

    s.supervision.LogonTime = Right(line, 5);
    getsys::ApplyLogonMinuteRule(s);
    // A call that began before midnight: count the minutes across it, so the
    // caller is not given extra time.
    int elapsed = pf::MinuteOf(s.m.clock->Time()) - s.supervision.LogonMinute;
    if (elapsed < 0) elapsed += 1440;
    getsys::SetMinutesLeft(s, RoundEven(std::min(a, limit_b) - elapsed));
    s.sysop.LocalDisplay = true;
  });
}

}  // namespace tw
