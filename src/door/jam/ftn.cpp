// FTN addresses, MSGIDs, tear and origin lines, kludges.
#include "door/jam/ftn.h"

#include <cstdio>

#include "door/text.h"

namespace tw::ftn {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal number of 0 to 65535 at the front of s, ended by `stop` (or by
// the end when stop is 0); s is moved past the stop.
std::optional<uint16_t> Number(std::string_view& s, char stop) {
  size_t i = 0;
  uint32_t v = 0;
  while (i < s.size() && IsDigit(s[i])) {
    v = v * 10 + static_cast<uint32_t>(s[i] - '0');
    if (v > 65535 || ++i > 5) return std::nullopt;
  }
  if (i == 0) return std::nullopt;
  if (stop != 0) {
    if (i == s.size() || s[i] != stop) return std::nullopt;
    ++i;
  }
  s.remove_prefix(i);
  return static_cast<uint16_t>(v);
}

bool DomainChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

}  // namespace

std::optional<Address> ParseAddress(std::string_view s) {
  Address a;
  std::string_view domain;
  if (size_t at = s.find('@'); at != std::string_view::npos) {
    domain = s.substr(at + 1);
    s = s.substr(0, at);
    if (domain.empty() || domain.size() > 20) return std::nullopt;
    for (char c : domain)
      if (!DomainChar(c)) return std::nullopt;
  }
  auto zone = Number(s, ':');
  auto net = zone ? Number(s, '/') : std::nullopt;
  if (!net) return std::nullopt;
  const bool has_point = s.find('.') != std::string_view::npos;
  auto node = Number(s, has_point ? '.' : 0);
  if (!node) return std::nullopt;
  if (has_point) {
    auto point = Number(s, 0);
    if (!point) return std::nullopt;
    a.point = *point;
  }
  if (!s.empty() || *zone == 0) return std::nullopt;
  a.zone = *zone;
  a.net = *net;
  a.node = *node;
  a.domain = std::string(domain);
  return a;
}

std::string FormatAddress(const Address& a, bool with_domain) {
  std::string out = Num(a.zone) + ":" + Num(a.net) + "/" + Num(a.node);
  if (a.point != 0) out += "." + Num(a.point);
  if (with_domain && !a.domain.empty()) out += "@" + a.domain;
  return out;
}

bool SameSystem(const Address& a, const Address& b) {
  return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point;
}

std::string MsgId::Key() const {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", serial);
  return FormatAddress(address, false) + " " + hex;
}

std::optional<MsgId> ParseMsgId(std::string_view text) {
  std::string t = Trim(text);
  size_t blank = t.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  std::string_view serial = std::string_view(t).substr(blank + 1);
  auto address = ParseAddress(std::string_view(t).substr(0, blank));
  if (!address || serial.empty() || serial.size() > 8) return std::nullopt;
  MsgId id{*address, 0};
  for (char c : serial) {
    int v = HexValue(c);
    if (v < 0) return std::nullopt;
    id.serial = id.serial << 4 | static_cast<uint32_t>(v);
  }
  return id;
}

std::string FormatMsgId(const MsgId& id) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", id.serial);
  return FormatAddress(id.address, true) + " " + hex;
}

uint32_t NextSerial(uint32_t last, uint32_t now) { return (last != 0xFFFFFFFF && now <= last) ? last + 1 : now; }

namespace {
constexpr std::string_view kOrigin = " * Origin: ";
}

std::string OriginLine(std::string_view bbs, const Address& a) {
  const std::string tail = " (" + FormatAddress(a, true) + ")";
  const size_t room = kOriginLineMax > kOrigin.size() + tail.size() ? kOriginLineMax - kOrigin.size() - tail.size() : 0;
  return std::string(kOrigin) + TrimRight(Left(Trim(bbs), room)) + tail;
}

std::optional<Origin> ParseOriginLine(std::string_view line) {
  std::string l = TrimRight(line);
  std::string_view rest = l;
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.substr(0, kOrigin.size() - 1) != kOrigin.substr(1)) return std::nullopt;
  rest.remove_prefix(kOrigin.size() - 1);
  if (rest.empty() || rest.back() != ')') return std::nullopt;
  size_t open = rest.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  auto address = ParseAddress(Trim(rest.substr(open + 1, rest.size() - open - 2)));
  if (!address) return std::nullopt;
  return Origin{Trim(rest.substr(0, open)), *address};
}

std::string TearLine(std::string_view program) { return "--- " + std::string(program); }

bool IsTearLine(std::string_view line) { return line == "---" || line.substr(0, 4) == "--- "; }

std::optional<Kludge> ParseKludge(std::string_view line) {
  if (!line.empty() && line.front() == '\x01') line.remove_prefix(1);
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  Kludge k{Trim(line.substr(0, colon)), Trim(line.substr(colon + 1))};
  if (k.keyword.empty()) return std::nullopt;
  return k;
}

}  // namespace tw::ftn
