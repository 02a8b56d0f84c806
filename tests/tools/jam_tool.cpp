// The network wall's parts on a real JAM base, for the end-to-end test with
// the sysop's tosser:
//   jam_tool post DATADIR OWNER SERIAL DATE TIME   seven board lines on standard
//                                                  input; DATE mm-dd-yyyy, TIME hh:mm:ss
//   jam_tool erase DATADIR OWNER MSGID SUBJECT SERIAL DATE TIME
//       post and erase use DATADIR/TACKNET.CFG, append to its base and name the
//       base in its echomail file; they print the message's number
//   jam_tool read BASE AFTER        one line per message after AFTER:
//       "N board KEY|BBS|OWNER|line 1|...|line 7", "N erase KEY BOARD-KEY",
//       "N skip REASON"
//   jam_tool lock BASE              "locked" (held until standard input ends) or "busy"
// Failures go to standard error with exit code 1.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "board/net_config.h"
#include "board/net_message.h"
#include "door/jam/base_disk.h"
#include "door/text.h"
#include "platform/files/files.h"
#include "platform/machine/real_clock.h"

namespace {

constexpr int kBoundMs = 2000;

int Fail(const std::string& why) {
  std::cerr << "jam_tool: " << why << "\n";
  return 1;
}

bool When(const std::string& date, const std::string& time, pf::Date& d, pf::TimeOfDay& t) {
  return std::sscanf(date.c_str(), "%d-%d-%d", &d.month, &d.day, &d.year) == 3 &&
         std::sscanf(time.c_str(), "%d:%d:%d", &t.hour, &t.minute, &t.second) == 3;
}

int Post(const tw::OutgoingMessage& m, const tw::NetConfig& c) {
  pf::RealClock clock;
  auto number = tw::jam::AppendToBase(c.base, m.header, m.text, m.header.date_written, clock, kBoundMs,
                                      tw::jam::Layout::kSevenBit);
  if (!number) return Fail("the base stayed locked");
  if (!c.echomail.empty()) pf::AppendTextLine(c.echomail, c.base + " " + c.area);
  std::cout << *number << "\n";
  return 0;
}

int Run(const std::vector<std::string>& a) {
  if (a.size() >= 6 && (a[0] == "post" || a[0] == "erase")) {
    auto r = tw::LoadNetConfig(a[1]);
    if (!r || !r->config) return Fail(r ? r->failures.at(0) : "no TACKNET.CFG");
    if (a[0] == "post") {
      tw::NetPost p;
      p.owner = a[2];
      p.serial = static_cast<uint32_t>(std::stoul(a[3], nullptr, 16));
      if (!When(a[4], a[5], p.date, p.time)) return Fail("bad date or time");
      for (std::string& line : p.lines)
        if (!std::getline(std::cin, line)) line.clear();
      return Post(tw::ComposeBoardMessage(*r->config, p), *r->config);
    }
    if (a.size() < 8) return Fail("erase DATADIR OWNER MSGID SUBJECT SERIAL DATE TIME");
    tw::NetErasePost e;
    e.owner = a[2];
    auto board = tw::ftn::ParseMsgId(a[3]);
    if (!board) return Fail("bad MSGID");
    e.board = *board;
    e.board_subject = a[4];
    e.serial = static_cast<uint32_t>(std::stoul(a[5], nullptr, 16));
    if (!When(a[6], a[7], e.date, e.time)) return Fail("bad date or time");
    return Post(tw::ComposeEraseMessage(*r->config, e), *r->config);
  }
  if (a.size() == 3 && a[0] == "read") {
    pf::RealClock clock;
    auto batch = tw::jam::ReadBaseAfter(a[1], static_cast<uint32_t>(std::stoul(a[2])), {}, clock, kBoundMs);
    if (!batch) return Fail("the base stayed locked");
    for (const tw::jam::Entry& e : batch->entries) {
      std::cout << e.number << " ";
      if (!e.message) {
        std::cout << "skip " << e.skipped << "\n";
        continue;
      }
      tw::NetMessage m = tw::ParseNetMessage(*e.message);
      if (auto* b = std::get_if<tw::NetBoard>(&m)) {
        std::cout << "board " << b->id.Key() << "|" << b->bbs << "|" << b->owner;
        for (const std::string& l : b->lines) std::cout << "|" << l;
        std::cout << "\n";
      } else if (auto* x = std::get_if<tw::NetErase>(&m)) {
        std::cout << "erase " << x->id.Key() << " " << x->board.Key() << "\n";
      } else {
        std::cout << "skip " << std::get<tw::NetSkip>(m).reason << "\n";
      }
    }
    return 0;
  }
  if (a.size() == 2 && a[0] == "lock") {
    pf::RealClock clock;
    tw::jam::DiskBase base(a[1], pf::SpanFile::Mode::kExisting);
    if (!base.Lock(clock, 0)) {
      std::cout << "busy" << std::endl;
      return 0;
    }
    std::cout << "locked" << std::endl;
    std::string rest;
    while (std::getline(std::cin, rest)) {
    }
    return 0;
  }
  return Fail("usage: post, erase, read or lock (see the source)");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
