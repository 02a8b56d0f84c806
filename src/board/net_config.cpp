// TACKNET.CFG read into the network wall's settings.
#include "board/net_config.h"

#include <map>

#include "door/text.h"
#include "platform/files/files.h"

namespace tw {

namespace {

// Turns the text of the settings file into a filled struct, or into a list of what is wrong with
// it. LoadNetConfig finds and reads the file, ParseNetConfig cuts each line into key and value and
// looks the key up in the table, and Take checks the value and stores it. A bad line does not stop
// the reading, so one run reports the faults of the whole file. The struct is handed out only when
// that list stayed empty.
struct Key {
  const char* name;
  bool required;
  const char* what;  // for a missing key
};
// A key added here needs its own branch in Take, which reports nothing wrong for a name it has no
// branch for, and a place in the unknown-key message below, where the names are written out by
// hand.
constexpr Key kKeys[] = {
    {"address", true, "this BBS's FTN address, e.g. 21:1/100"},
    {"bbs", true, "this BBS's name as other walls show it"},
    {"area", true, "the echo's tag, e.g. TACKWALL"},
    {"base", true, "the echo's JAM base, its path without an extension"},
    {"keep", false, ""},
    {"expire", false, ""},
    {"echomail", false, ""},
};

bool Blank(char c) { return c == ' ' || c == '\t'; }

// A whole decimal number from lo to hi, or none.
std::optional<int> Whole(std::string_view v, int lo, int hi) {
  // Six digits at most keep n under 1000000, so the sum cannot overflow an int. Leading zeros
  // count: "000010" is 10, but "0000010" is refused, as are signs.
  if (v.empty() || v.size() > 6) return std::nullopt;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < lo || n > hi) return std::nullopt;
  return n;
}

// A path from the data directory, unless it is absolute (from the root or a
// drive, as DOS-style names may be).
std::string Joined(std::string_view dir, std::string_view path) {
  // front() needs a path that is not empty; ParseNetConfig turns empty values away before Take can
  // pass one here.
  const bool absolute = path.front() == '/' || path.front() == '\\' || (path.size() > 1 && path[1] == ':');
  if (absolute || dir.empty()) return std::string(path);
  std::string out(dir);
  if (out.back() != '/' && out.back() != '\\') out += '/';
  return out + std::string(path);
}

// What is wrong with a value of the key, or nothing; fills the setting.
std::string Take(NetConfig& c, std::string_view key, const std::string& v, std::string_view dir) {
  if (key == "address") {
    auto a = ftn::ParseAddress(v);
    if (!a) return "'" + v + "' is not an FTN address (zone:net/node, e.g. 21:1/100)";
    c.address = *a;
  } else if (key == "bbs") {
    if (v.size() > static_cast<size_t>(kNetBbsMax))
      return "the BBS name is longer than " + Num(kNetBbsMax) + " characters";
    c.bbs = v;
  } else if (key == "area") {
    if (v.size() > static_cast<size_t>(kNetAreaMax)) return "the echo tag is longer than " + Num(kNetAreaMax);
    // The cast matters where char is signed: a byte such as 0x82 would be negative there and slip
    // under the limit.
    for (char ch : v)
      if (Blank(ch) || static_cast<unsigned char>(ch) > 0x7E)
        return "the echo tag '" + v + "' is not one word of ASCII";
    c.area = v;
  } else if (key == "base" || key == "echomail") {
    for (char ch : v)
      if (Blank(ch)) return "the path '" + v + "' has a blank in it, which the tosser's lists cannot carry";
    if (key == "base") {
      // Compared in lower case, so "TACKWALL.JHR" is caught too; the message then offers the name
      // with its last four characters cut off.
      std::string ext = Lower(Right(v, 4));
      if (ext == ".jhr" || ext == ".jdt" || ext == ".jdx" || ext == ".jlr")
        return "the base is named without its extension ('" + v.substr(0, v.size() - 4) + "')";
      c.base = Joined(dir, v);
    } else {
      c.echomail = Joined(dir, v);
    }
  } else if (key == "keep") {
    auto n = Whole(v, 1, 999);
    if (!n) return "keep '" + v + "' is not a number from 1 to 999";
    c.keep = *n;
  } else if (key == "expire") {
    auto n = Whole(v, 0, 36500);
    if (!n) return "expire '" + v + "' is not a number of days from 0 to 36500";
    c.expire_days = *n;
  }
  return {};
}

}  // namespace

NetConfigResult ParseNetConfig(std::string_view file, const std::vector<std::string>& lines,
                               std::string_view data_dir) {
  NetConfigResult out;
  NetConfig c;
  std::map<std::string, size_t> seen;  // key -> line number
  const std::string at = std::string(file) + " line ";
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string n = Num(static_cast<int64_t>(i + 1));
    std::string line = Trim(lines[i]);
    while (!line.empty() && Blank(line.back())) line.pop_back();
    while (!line.empty() && Blank(line.front())) line.erase(0, 1);
    // Tested before the control characters, so a comment may hold any bytes. A '#' further along
    // belongs to the value.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // Tabs may part key and value, so they are blanked in a copy for this test while the line
    // itself keeps them.
    std::string probe = line;
    for (char& ch : probe)
      if (ch == '\t') ch = ' ';
    if (HasControls(probe)) {
      out.failures.push_back(at + n + ": control characters in the line");
      continue;
    }
    size_t end = 0;
    while (end < line.size() && !Blank(line[end])) ++end;
    const std::string key = Lower(line.substr(0, end));
    // Only the blanks in front go: "bbs  The Tack Room" gives "The Tack Room", inner blanks kept.
    std::string value = line.substr(end);
    while (!value.empty() && Blank(value.front())) value.erase(0, 1);
    const Key* known = nullptr;
    for (const Key& k : kKeys)
      if (key == k.name) known = &k;
    if (!known) {
      out.failures.push_back(at + n + ": unknown key '" + line.substr(0, end) +
                             "' (the keys are address, bbs, area, base, keep, expire and echomail)");
      continue;
    }
    if (auto first = seen.find(key); first != seen.end()) {
      out.failures.push_back(at + n + ": '" + key + "' again (it was given on line " +
                             Num(static_cast<int64_t>(first->second)) + ")");
      continue;
    }
    // Noted before the value is checked, so a key with a bad value is not also reported as
    // missing, and its repeat is still a failure.
    seen[key] = i + 1;
    if (value.empty()) {
      out.failures.push_back(at + n + ": '" + key + "' without a value");
      continue;
    }
    if (std::string wrong = Take(c, key, value, data_dir); !wrong.empty())
      out.failures.push_back(at + n + ": " + wrong);
  }
  for (const Key& k : kKeys)
    if (k.required && !seen.count(k.name))
      out.failures.push_back(std::string(file) + ": no '" + k.name + "' line (" + k.what + ")");
  if (out.failures.empty()) out.config = std::move(c);
  return out;
}

std::optional<NetConfigResult> LoadNetConfig(std::string_view data_dir) {
  const std::string name = Joined(data_dir, kNetConfigName);
  // No file gives no result at all, which callers can tell from a result holding failures.
  if (!pf::FileExists(name)) return std::nullopt;
  const std::string subject = pf::FileSubject(name);
  try {
    return ParseNetConfig(subject, pf::ReadTextLines(name), data_dir);
  } catch (const pf::DosError& e) {
    NetConfigResult r;
    r.failures.push_back(subject + ": cannot be read (DOS error " + Num(e.number()) + ")");
    return r;
  }
}

}  // namespace tw
