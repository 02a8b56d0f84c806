// What every drop-file reader shares: the existence check with its screen,
// line tables and the common rules.
#include <type_traits>
#include <variant>

#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/text.h"
#include "platform/console/screen.h"
#include "platform/files/files.h"

namespace tw {

namespace {

// A drop path whose variables were put in empty names a file that is often
// not there for that reason: "%SBBSNNUM% in the drop path is empty".
std::string EmptyVariablesCause(const DoorSession& s) {
  // The names are joined by ", " and the verb follows their number. With no names the cause is
  // empty, and DoorErrorTrap then leaves it out of its text.
  std::string names;
  for (const std::string& n : s.DropPathEmptyNames) names += (names.empty() ? "" : ", ") + n;
  if (names.empty()) return {};
  return names + " in the drop path " + (s.DropPathEmptyNames.size() == 1 ? "is" : "are") + " empty";
}

}  // namespace

void DropFileExists(DoorSession& s, const std::string& path, int location) {
  if (pf::FileExists(path)) return;
  s.m.screen.ClearAll();
  s.m.screen.Bell();
  s.m.screen.SetColour(12, 0);
  s.m.screen.SetCursor(19, 20);
  s.m.screen.Write("Error reading System File!!");
  s.m.WaitSeconds(3, true);
  throw pf::DosError(pf::dos::kFileNotFound, path, location, pf::FileSubject(path), EmptyVariablesCause(s));
}

bool SysopNamedLine(const DoorSession& s, int port) {
  if (s.line.UseFossil) return true;
  return s.m.getenv && !s.m.getenv("TACKWALL_COM" + Num(port)).empty();  // a machine without an environment names none
}

std::string DoorSysBeside(std::string_view userinfo_path) {
  // USERINFO.DAT is 12 characters long, so cutting 12 keeps the directory and its separator. The
  // size test keeps the unsigned subtraction from wrapping on a shorter path.
  return Left(userinfo_path, userinfo_path.size() > 12 ? userinfo_path.size() - 12 : 0) + "DOOR.SYS";
}

namespace getsys {

int BeginReading(DoorSession& s, DropFormat format) {
  SetFormat(s, format);
  // The format must have a row, since the pointer is used untested.
  return FindFormat(format)->location;
}

int16_t Int16Value(std::string_view s) { return Int16Saturated(IntValue(s)); }

void ReadInt16(DoorSession& s, int16_t& field, std::string_view text) {
  const int32_t read = IntValue(text);
  field = Int16Saturated(read);
  // An older entry for this field goes first, as a second file may read the same member again. A
  // line of 40000 stores 32767 and keeps 40000 beside it; a later 50 leaves no entry.
  std::erase_if(s.WideNumbers, [&](const DoorSession::WideNumber& w) { return w.field == &field; });
  if (read != field) s.WideNumbers.push_back({&field, field, read});
}

void SetMinutesLeft(DoorSession& s, int64_t minutes) {
  s.supervision.MinutesLeft = Int16Saturated(minutes);
  // The two parts add up to the minutes given: 40000 becomes 32767 and 7233.
  s.supervision.MinutesLeftBeyond = static_cast<int32_t>(minutes - s.supervision.MinutesLeft);
}

std::vector<std::string> ReadLineTable(const std::string& path, int count, bool trim) {
  // Lines the file does not have stay empty strings, so a short file still gives every row a slot.
  std::vector<std::string> lines(static_cast<size_t>(count) + 1);  // slot 0 unused: lines count from 1
  pf::TextReader in(path, kMostDropFileBytes);
  std::string line;
  for (int n = 1; n <= count && in.ReadLine(line); ++n) lines[static_cast<size_t>(n)] = trim ? Trim(line) : line;
  return lines;
}

std::vector<std::string> ReadLines(DoorSession& s, std::span<const droplines::Line> table, bool trim) {
  // The last row's number sets how many lines are read, so a table must not be empty and must end
  // with its highest number.
  std::vector<std::string> lines = ReadLineTable(s.DropPath, table.back().number, trim);
  ApplyLines(s, table, lines);
  return lines;
}

void ApplyLines(DoorSession& s, std::span<const droplines::Line> table, const std::vector<std::string>& lines) {
  using droplines::Read;
  // Rows run in table order, so a row's own step sees what earlier rows stored.
  for (const droplines::Line& row : table) {
    const std::string& line = lines[static_cast<size_t>(row.number)];
    if (row.only_when_given && line.empty()) continue;
    // The member's type and the row's read must agree: kNumber on a 16-bit member, for one, stores
    // nothing and reports nothing.
    std::visit(
        [&](auto member) {
          using M = decltype(member);
          if constexpr (std::is_same_v<M, FieldRef<std::string>>) {
            if (row.read == Read::kText) member(s) = line;
          } else if constexpr (std::is_same_v<M, FieldRef<int32_t>>) {
            if (row.read == Read::kNumber) member(s) = IntValue(line);
          } else if constexpr (std::is_same_v<M, FieldRef<int16_t>>) {
            if (row.read == Read::kInt16) ReadInt16(s, member(s), line);
            if (row.read == Read::kSaturated) member(s) = Int16Value(line);
          } else if constexpr (std::is_same_v<M, FieldRef<bool>>) {
            if (row.read == Read::kFlagY) member(s) = line == "Y";
          }
        },
        row.member);
    // Minutes fill two supervision members, so they bypass the row's member.
    if (row.read == Read::kMinutes) SetMinutesLeft(s, IntValue(line));
    if (row.also_read != nullptr) row.also_read(s, line);
  }
}

void ApplyPortRule(DoorSession& s) {
  // The first three characters are skipped: "COM3" gives 3, while "COM16" is out of range and is
  // handled as port 0.
  int32_t port = IntValue(s.line.ComPortText.size() > 3 ? std::string_view(s.line.ComPortText).substr(3) : "");
  if (port < 1 || port > 15) {
    s.line.ComPort = 0;
    // A line the sysop named for port 0 keeps the caller remote, at the
    // speed the drop file gives.
    if (SysopNamedLine(s, 0)) return;
    s.line.LocalMode = true;
    // ReadDorInfoDef copies ConnectSpeed to PortSpeed, which therefore has to come after this
    // rule.
    s.line.ConnectSpeed = "LOCAL";
  } else {
    s.line.ComPort = static_cast<int16_t>(port);
  }
}

void ApplyLogonMinuteRule(DoorSession& s) {
  // Only the first and last two characters count: "13:45" gives 13 * 60 + 45 = 825. LogonTime must
  // be set beforehand.
  s.supervision.LogonMinute = static_cast<int16_t>(
      RoundEven(NumericValue(Left(s.supervision.LogonTime, 2)) * 60 + NumericValue(Right(s.supervision.LogonTime, 2))));
}

void LogonFromClock(DoorSession& s) {
  s.supervision.LogonTime = pf::HhMm(s.m.clock->Time());
  ApplyLogonMinuteRule(s);
}

std::string NulsToBlanks(std::string s) {
  for (char& c : s)
    if (c == '\0') c = ' ';
  return s;
}

uint8_t ByteAt(const std::string& rec, size_t offset) {
  // Offsets past the end read as 0, so a short record acts as if padded with NULs.
  return offset < rec.size() ? static_cast<uint8_t>(rec[offset]) : 0;
}

int16_t Int16At(const std::string& rec, size_t offset) {
  // Low byte first: bytes 34 12 (hex) give 4660, and FF FF gives -1.
  return static_cast<int16_t>(ByteAt(rec, offset) | (ByteAt(rec, offset + 1) << 8));
}

int32_t Int32At(const std::string& rec, size_t offset) {
  uint32_t v = 0;
  // Each byte is widened to unsigned before the shift, so the top one cannot run into the sign bit
  // of an int.
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(ByteAt(rec, offset + i)) << (8 * i);
  return static_cast<int32_t>(v);
}

}  // namespace getsys
}  // namespace tw
