// The text drop files written back from their line tables (door/drop_lines.h):
// one line per row, each ended by CR LF, the whole file replaced at once.
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "door/drop_lines.h"
#include "door/putsys/fields.h"
#include "door/putsys/putsys.h"
#include "door/text.h"
#include "platform/files/files.h"

namespace tw {

using putsys::AsRead;
using putsys::SignBlank;
using putsys::YesNo;

namespace {

// A format's lines as its line table writes them back; the short forms of a
// file end before the first line that ends them when empty.
std::vector<std::string> WrittenLines(const DoorSession& s, std::span<const droplines::Line> table) {
  using droplines::Write;
  std::vector<std::string> lines;
  for (const droplines::Line& row : table) {
    std::string text;
    if (row.written != nullptr) {
      text = row.written(s);
    } else if (row.write == Write::kTimeLeft) {
      text = Num(putsys::WholeTimeLeft(s));
    } else if (row.write == Write::kTimeLeftSignBlank) {
      text = SignBlank(putsys::WholeTimeLeft(s));
    } else {
      std::visit(
          [&](auto member) {
            using M = decltype(member);
            if constexpr (!std::is_same_v<M, std::monostate>) {
              const auto& value = Read(member, s);
              using V = std::remove_cvref_t<decltype(value)>;
              if constexpr (std::is_same_v<V, std::string>) {
                text = row.write == Write::kTrimmed ? Trim(value) : value;
              } else if (row.write == Write::kAsRead) {
                if constexpr (std::is_same_v<V, int16_t>) text = Num(AsRead(s, value));
              } else if constexpr (std::is_same_v<V, bool>) {
                text = YesNo(value);
              } else {
                text = row.write == Write::kSignBlank ? SignBlank(value) : Num(value);
              }
            }
          },
          row.member);
    }
    if (row.ends_when_empty && text.empty()) break;
    lines.push_back(std::move(text));
  }
  return lines;
}

void WriteLines(DoorSession& s, std::span<const droplines::Line> table) {
  putsys::ReplaceDropFile(s, s.DropPath, WrittenLines(s, table));
}

}  // namespace

void WriteDoorSys(DoorSession& s) { WriteLines(s, droplines::DoorSysLines()); }
void WriteCallInfoBbs(DoorSession& s) { WriteLines(s, droplines::CallInfoLines()); }
void WriteUserInfoDat(DoorSession& s) { WriteLines(s, droplines::UserInfoLines()); }
void WriteDorInfoDef(DoorSession& s) { WriteLines(s, droplines::DorInfoLines()); }
void WriteSfDoorsDat(DoorSession& s) { WriteLines(s, droplines::SfDoorsLines()); }
void WriteTriBbsSys(DoorSession& s) { WriteLines(s, droplines::TriBbsLines()); }

}  // namespace tw
