// Where the drop file is: line 1 of the configuration file, or --drop on
// the command line, with environment variables put in.
#include <algorithm>
#include <array>
#include <sstream>
#include <vector>

#include "door/dframex/startup.h"
#include "door/text.h"

namespace tw {

namespace {

// The tokens the BBSes of old put into line 1: each replaced at its first
// place only, in this order.
constexpr std::array<std::string_view, 4> kTokens = {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"};

// Replaces the first place of token; true when there was one.
bool ReplaceFirst(std::string& text, std::string_view token, const std::string& value) {
  size_t at = text.find(token);
  if (at == std::string::npos) return false;
  text = text.substr(0, at) + value + text.substr(at + token.size());
  return true;
}

void NoteEmpty(std::vector<std::string>* empty, std::string_view name, const std::string& value) {
  if (empty == nullptr || !value.empty()) return;
  const std::string written = "%" + std::string(name) + "%";
  if (std::find(empty->begin(), empty->end(), written) == empty->end()) empty->push_back(written);
}

// A name an environment variable can have (upper case, as line 1 is by now).
bool IsVariableName(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

bool IsToken(std::string_view name) {
  for (std::string_view t : kTokens)
    if (name == t) return true;
  return false;
}

// Every other %NAME% by the variable's value (empty when unset), left to
// right; values put in are not looked at again. A % that begins no name
// stays as it is. The names put in empty go into `empty`, when given.
std::string PutInVariables(const DoorSession& s, const std::string& text, std::vector<std::string>* empty) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('%', i);
    if (open == std::string::npos) break;
    out.append(text, i, open - i);
    const size_t close = text.find('%', open + 1);
    const std::string_view name =
        close == std::string::npos ? std::string_view() : std::string_view(text).substr(open + 1, close - open - 1);
    if (IsVariableName(name) && !IsToken(name)) {
      const std::string value = s.m.getenv(std::string(name));
      NoteEmpty(empty, name, value);
      out += value;
      i = close + 1;
    } else {
      out += '%';
      i = open + 1;
    }
  }
  out.append(text, std::min(i, text.size()));
  return out;
}

// The drop path, and the variables put in empty when `empty` is given.
std::string PutInDropPath(const DoorSession& s, std::string_view line, std::vector<std::string>* empty) {
  std::string path = Upper(Trim(line));
  for (std::string_view t : kTokens) {
    const std::string value = s.m.getenv(std::string(t));
    if (ReplaceFirst(path, "%" + std::string(t) + "%", value)) NoteEmpty(empty, t, value);
  }
  return PutInVariables(s, path, empty);
}

}  // namespace

std::string PrepareDropPath(const DoorSession& s, std::string_view line) { return PutInDropPath(s, line, nullptr); }

std::vector<std::string> EmptyDropPathVariables(const DoorSession& s, std::string_view line) {
  std::vector<std::string> empty;
  PutInDropPath(s, line, &empty);
  return empty;
}

DropSwitch SplitDropSwitch(const std::vector<std::string>& arguments) {
  DropSwitch d;
  std::vector<std::string> kept;
  bool found = false;
  for (size_t a = 0; a < arguments.size(); ++a) {
    std::istringstream in(arguments[a]);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    for (size_t i = 0; i < words.size(); ++i) {
      const std::string w = Upper(words[i]);
      if (w == "--DROP") {
        found = true;
        // The path is the next word, or the whole next argument when --drop
        // ends its own: a path given as an argument of its own may hold blanks.
        if (i + 1 < words.size()) {
          d.path = words[++i];
        } else if (a + 1 < arguments.size()) {
          d.path = arguments[++a];
        }
      } else if (w.starts_with("--DROP=")) {
        found = true;
        d.path = words[i].substr(7);
      } else {
        kept.push_back(words[i]);
      }
    }
  }
  if (!found) {
    for (size_t a = 0; a < arguments.size(); ++a) d.tail += (a == 0 ? "" : " ") + arguments[a];
    return d;
  }
  for (const std::string& w : kept) d.tail += (d.tail.empty() ? "" : " ") + w;
  return d;
}

DropSwitch SplitDropSwitch(const std::string& tail) { return SplitDropSwitch(std::vector<std::string>{tail}); }

}  // namespace tw
