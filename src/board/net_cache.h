// The network wall's side of the data directory, as values: the boards that
// came from other BBSes (TACKNET.DAT) and what the door remembers of the
// echo (TACKNET.STA), each encoded and decoded without any file, and the
// steps that bring them up to date from the echo's messages. The viewer
// reads only TACKNET.DAT, so a caller never waits on the tosser's base.
//
// TACKNET.DAT is fixed records of kNetRecordLength bytes, text fields
// padded with blanks as in TACKWALL.DAT. Record 1 is the mark: how far the
// echo's base has been read and how the base looked then, so that a base
// with nothing new is told by its fixed header alone. Every record after it
// is one board shown on this wall, in the order they came:
//   MSGID key 32, BBS 40, owner 30, seven lines of 50, first seen 8 (hex,
//   JAM date on this BBS's clock), written 8 (hex, as the message says)
// TACKNET.STA is text, one fact a line:
//   serial S             the last MSGID serial given here (hex)
//   posted H MSGID       a local board (H: its hash, NetBoardHash) went out as MSGID
//   gone MSGID-KEY       a network board erased, expired or pushed out: it stays out
//   hidden MSGID-KEY     a network board the sysop hid on this BBS
//   blocked ADDRESS      an origin the sysop refuses
//   outbox HEADER TEXT   a message not yet in the base (hex of its JAM header and its text)
// Every list is bounded; past its bound the oldest entries go.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/net_config.h"
#include "board/net_message.h"
#include "door/jam/base.h"

namespace tw {

inline constexpr char kNetCacheName[] = "TACKNET.DAT";
inline constexpr char kNetStateName[] = "TACKNET.STA";
constexpr int kNetKeyWidth = 32;  // "65535:65535/65535.65535 ffffffff"
constexpr int kNetRecordLength = kNetKeyWidth + kNetBbsMax + 30 + 7 * 50 + 8 + 8;
constexpr size_t kMostPosted = 2 * 999;  // local boards' MSGIDs remembered
constexpr size_t kMostGone = 4000;       // network boards kept out
constexpr size_t kMostHidden = 999;
constexpr size_t kMostBlocked = 200;
constexpr size_t kMostOutbox = 100;  // messages waiting for the base

// How far the base has been read, and its fixed header and header file's
// size then: the same three again mean nothing new. `pending` is how many
// messages wait in the outbox, so that the viewer knows without reading it.
struct NetMark {
  uint32_t created = 0, counter = 0;
  uint64_t size = 0;
  uint32_t last = 0;
  uint32_t pending = 0;
  bool operator==(const NetMark&) const = default;
};
std::string EncodeNetMark(const NetMark& m);  // one record
// None when the record is not a mark (another file, a damaged one).
std::optional<NetMark> DecodeNetMark(std::string_view record);

struct NetCacheBoard {
  std::string key;  // ftn::MsgId::Key()
  std::string bbs, owner;
  std::array<std::string, 7> lines;
  uint32_t first_seen = 0, written = 0;
  bool operator==(const NetCacheBoard&) const = default;
};
std::string EncodeNetBoard(const NetCacheBoard& b);  // one record
NetCacheBoard DecodeNetBoard(std::string_view record);

struct NetCache {
  NetMark mark;
  std::vector<NetCacheBoard> boards;
};
std::string EncodeNetCache(const NetCache& c);
// A file that does not begin with a mark is an empty cache read from the
// base's start; a partial last record is left out.
NetCache DecodeNetCache(std::string_view bytes);

struct NetPosted {
  uint64_t hash = 0;
  std::string msgid;  // as it went out
  bool operator==(const NetPosted&) const = default;
};
struct NetOutgoing {
  jam::MessageHeader header;
  std::string text;
};
struct NetState {
  uint32_t serial = 0;
  std::vector<NetPosted> posted;
  std::vector<std::string> gone, hidden, blocked;
  std::vector<NetOutgoing> outbox;
};
std::string EncodeNetState(const NetState& s);
// Lines that cannot be read are left out.
NetState DecodeNetState(const std::vector<std::string>& lines);

// The hash that names a local board for its MSGID: FNV-1a of its record as
// stored, the number field left out (compaction renumbers boards).
uint64_t NetBoardHash(std::string_view record);

// What the steps below did, for the sysop's log.
struct NetChange {
  bool boards = false;  // the shown boards changed
  int added = 0, erased = 0, dropped = 0;
  std::vector<std::string> notes;
};

// Brings the cache up to date with a batch read after cache.mark.last:
// boards from other systems added unless their MSGID is here already, gone,
// hidden or from a blocked origin; erases (honoured only from the board's
// own system) take the board off and keep it out; messages of this BBS
// itself passed over; every message that cannot be used noted with its
// number and why. Then keep and expire (Prune). The mark moves to the batch.
NetChange MergeBatch(NetCache& cache, NetState& state, const NetConfig& c, const jam::Batch& batch, uint32_t now,
                     uint64_t header_size);
// The newest `keep` boards stay; with expire days, a board first seen
// longer ago goes. What goes is gone.
void Prune(NetCache& cache, NetState& state, const NetConfig& c, uint32_t now, NetChange& change);

// The sysop's hide of shown board n (from 1): false when there is none.
std::optional<NetCacheBoard> HideBoard(NetCache& cache, NetState& state, int n);
// Refuses an origin from now on and takes its boards off: how many. False
// for an address refused already.
bool BlockOrigin(NetCache& cache, NetState& state, const ftn::Address& origin, int& taken);

// Appends to a list, dropping its oldest entries past the bound.
template <typename T>
void PushBounded(std::vector<T>& list, T entry, size_t most) {
  list.push_back(std::move(entry));
  if (list.size() > most) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - most));
}

}  // namespace tw
