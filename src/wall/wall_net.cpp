// net: the boards that came from the network, on this BBS's wall: listed
// with their origin, shown, hidden here, refused by origin, and the
// network's state, after TACKNET.DAT was brought up to date from the echo.
#include <algorithm>
#include <filesystem>

#include "board/net_wall.h"
#include "board/setup.h"
#include "board/store.h"
#include "door/text.h"
#include "platform/files/files.h"
#include "wall/wall.h"
#include "wall/wall_commands.h"

namespace tw::wall {

namespace {

std::string Origin(const NetCacheBoard& b) {
  auto id = ftn::ParseMsgId(b.key);
  return id ? ftn::FormatAddress(id->address, false) : std::string("?");
}

std::string FirstLineOf(const NetCacheBoard& b) {
  for (const std::string& l : b.lines)
    if (!Trim(l).empty()) return Trim(l);
  return {};
}

std::string NoSuchNetBoards(const std::vector<int>& missing, int count) {
  std::string s = NoSuchBoards(missing, count);
  // "no board 5 on the wall (it has 2 boards)" said of the network's.
  const size_t on = s.find(" on the wall (it has ");
  return s.substr(0, on) + " from the network (this wall has " + Count(count, "board") + " from it)";
}

int List(Context& c, const NetCache& cache) {
  if (cache.boards.empty()) {
    c.out.Raw("No boards from the network.\n");
    return 0;
  }
  size_t origin = 0, owner = 0, bbs = 0;
  for (const NetCacheBoard& b : cache.boards) {
    origin = std::max(origin, Origin(b).size());
    owner = std::max(owner, b.owner.size());
    bbs = std::max(bbs, b.bbs.size());
  }
  const size_t width = Num(static_cast<int64_t>(cache.boards.size())).size();
  int n = 0;
  for (const NetCacheBoard& b : cache.boards) {
    c.out.Raw(PadNumber(++n, width) + "  " + PadRight(Origin(b), origin) + "  ");
    c.out.Text(PadRight(b.owner, owner)).Raw("  ").Text(PadRight(b.bbs, bbs)).Raw("  ").Text(FirstLineOf(b));
    c.out.Raw("\n");
  }
  return 0;
}

int Show(Context& c, const NetCache& cache) {
  const int count = static_cast<int>(cache.boards.size());
  const std::vector<int> missing = NumbersNotIn(c.args.numbers, count);
  if (!missing.empty()) throw InputError(NoSuchNetBoards(missing, count));
  bool first = true;
  for (int n : c.args.numbers) {
    const NetCacheBoard& b = cache.boards[static_cast<size_t>(n - 1)];
    if (!first) c.out.Raw("\n");
    first = false;
    c.out.Raw("Network board " + Num(n) + " of " + Num(count) + "\n");
    FramedLines(c.out, b.lines);
    c.out.Raw("Owner: ").Text(b.owner).Raw(" of ").Text(b.bbs).Raw(" (" + Origin(b) + ")\n");
    c.out.Raw("MSGID: " + b.key + "\n");
  }
  return 0;
}

int Hide(Context& c) {
  // Numbers as the list showed them: the highest first, so that each
  // hide leaves the numbers below it as they were.
  const int count = static_cast<int>(ReadNetFiles(c.a).cache.boards.size());
  std::vector<int> numbers = c.args.numbers;
  const std::vector<int> missing = NumbersNotIn(numbers, count);
  if (!missing.empty()) throw InputError(NoSuchNetBoards(missing, count));
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<std::string> said;
  for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
    int now = 0;
    std::optional<NetCacheBoard> b = NetHide(c.a, *it, now);
    if (!b) throw InputError(NoSuchNetBoards({*it}, now));
    said.insert(said.begin(),
                "Hid network board " + Num(*it) + " (" + b->key + ", " + b->owner + " of " + b->bbs + ") on this BBS.");
  }
  for (const std::string& s : said) c.out.Text(s).Raw("\n");
  return 0;
}

int Block(Context& c) {
  auto origin = ftn::ParseAddress(c.args.address);
  if (!origin) throw InputError("'" + c.args.address + "' is not an FTN address (zone:net/node, e.g. 21:1/102)");
  const std::string address = ftn::FormatAddress(*origin, false);
  if (ftn::SameSystem(*origin, c.a.Net->address)) throw InputError(address + " is this BBS's own address");
  int taken = 0;
  if (!NetBlock(c.a, *origin, taken)) {
    c.out.Raw(address + " is blocked already.\n");
    return 0;
  }
  c.out.Raw("Blocked " + address + ": " + Count(taken, "board") + " from it taken off this wall; no more will come.\n");
  return 0;
}

int Status(Context& c) {
  const NetConfig& n = *c.a.Net;
  const NetFiles files = ReadNetFiles(c.a);
  c.out.Raw("Network: " + ftn::FormatAddress(n.address, true) + " (").Text(n.bbs).Raw("), echo " + n.area + "\n");
  c.out.Raw("Base: ").Text(pf::FileSubject(n.base)).Raw("\n");
  c.out.Raw("Boards from the network: " + Num(static_cast<int64_t>(files.cache.boards.size())) + " (keep " +
            Num(n.keep) + (n.expire_days > 0 ? ", expire after " + Count(n.expire_days, "day") : std::string()) +
            ")\n");
  c.out.Raw("Hidden here: " + Num(static_cast<int64_t>(files.state.hidden.size())) + "\n");
  std::string blocked;
  for (const std::string& b : files.state.blocked) blocked += " " + b;
  c.out.Raw("Blocked origins: " + Num(static_cast<int64_t>(files.state.blocked.size())) + (blocked.empty() ? "" : ":") +
            blocked + "\n");
  c.out.Raw("Read up to message " + Num(files.cache.mark.last) + " of the base\n");
  std::optional<NetUnsent> unsent = CountUnsent(c.a, c.clock);
  if (unsent) {
    c.out.Raw("Posted from here: " + Num(unsent->posted) + ", not yet scanned by the tosser: " + Num(unsent->unsent) +
              "\n");
  } else {
    c.out.Raw("Posted from here: unknown (the base stayed locked)\n");
  }
  c.out.Raw("Waiting to be posted (the base was locked): " + Num(static_cast<int64_t>(files.state.outbox.size())) +
            "\n");
  return 0;
}

}  // namespace

}  // namespace tw::wall

namespace tw {

std::string NodeNetworkLine(long pid) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
  if (ec) return {};
  const std::string node = dir.string() + "/";
  BoardAppState a;
  try {
    ReadSetupFile(a, node + "SETUP.DAT", node);
  } catch (const pf::DosError&) {
    return {};  // no wall of this door's to tell of
  }
  try {
    const std::vector<std::string> failures = LoadNet(a);
    if (!a.Net) {
      if (failures.empty()) return {};
      const size_t more = failures.size() - 1;
      return "network: off, " + failures[0] +
             (more > 0 ? " (and " + wall::Count(static_cast<int>(more), "more fault") + ")" : "");
    }
    const NetFiles files = ReadNetFiles(a);
    const int waiting = static_cast<int>(files.state.outbox.size());
    return "network: " + ftn::FormatAddress(a.Net->address, false) + " " + a.Net->area + ", " +
           wall::Count(static_cast<int>(files.cache.boards.size()), "board") + ", " +
           (waiting == 1 ? std::string("1 post waiting") : Num(waiting) + " posts waiting");
  } catch (const pf::DosError& e) {
    return "network: " + std::string(e.what());
  }
}

}  // namespace tw

namespace tw::wall {

void RefreshNet(Context& c) {
  for (const std::string& failure : LoadNet(c.a)) c.err << "tackwall: " << failure << "\n";
  if (!c.a.Net) return;
  NetNotes notes;
  NetRefresh(c.a, c.clock, notes);
  for (const std::string& note : notes) c.err << "tackwall: network wall: " << note << "\n";
}

int Net(Context& c) {
  const std::vector<std::string> failures = LoadNet(c.a);
  if (!c.a.Net && failures.empty())
    throw InputError("no " + std::string(kNetConfigName) + " in the data directory: this wall has no network");
  if (!c.a.Net) {
    std::string why;
    for (const std::string& f : failures) why += f + "\n";
    throw InputError(why + "the network is off until " + kNetConfigName + " is mended");
  }
  NetNotes notes;
  NetRefresh(c.a, c.clock, notes);
  for (const std::string& note : notes) c.err << "tackwall: network wall: " << note << "\n";
  switch (c.args.net) {
    case NetVerb::kList:
      return List(c, ReadNetFiles(c.a).cache);
    case NetVerb::kShow:
      return Show(c, ReadNetFiles(c.a).cache);
    case NetVerb::kHide:
      return Hide(c);
    case NetVerb::kBlock:
      return Block(c);
    case NetVerb::kStatus:
    case NetVerb::kNone:
      break;
  }
  return Status(c);
}

}  // namespace tw::wall
