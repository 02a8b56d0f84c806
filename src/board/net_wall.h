// The network wall on disk: TACKNET.DAT and TACKNET.STA beside the wall's
// files, brought up to date from the echo's JAM base, and the wall's own
// boards and erases posted into that base for the sysop's tosser to scan.
//
// Everything here runs under the store's lock (TACKWALL.LCK), as every
// operation on the wall's files does, so nodes and the wall tools never
// interleave; the base's own lock is taken inside it, the way tossers take
// it, and only for a bounded wait. Without the base's lock the viewer shows
// the boards as TACKNET.DAT has them, and a post waits in the outbox for
// the next save or view: a caller never waits on the tosser for longer than
// the bound, and nothing is lost. A failure of the network's files (a base
// that is not JAM, a file that cannot be written) is a note for the
// sysop's log, never an end of the session: the local wall works on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/net_cache.h"
#include "board/state.h"
#include "door/session.h"
#include "platform/machine/clock.h"

namespace tw {

constexpr int kNetReadBoundMs = 300;        // the viewer's wait for the base's lock
constexpr int kNetPostBoundMs = 1000;       // a save's or an erase's wait for it
constexpr uint32_t kNetBatchesPerRead = 4;  // batches of messages read in one update; the rest the next time

using NetNotes = std::vector<std::string>;

// TACKNET.CFG of the data directory read into a.Net (none when it is not
// there or any line of it cannot be used); the failures, each naming the
// file and the line.
std::vector<std::string> LoadNet(BoardAppState& a);

// The notes into the sysop's log, one line each.
void LogNetNotes(DoorSession& s, const NetNotes& notes);

std::string NetCachePath(const BoardAppState& a);
std::string NetStatePath(const BoardAppState& a);

// Before a view: the outbox posted, then TACKNET.DAT brought up to date
// from the base when the base's fixed header says there is something new
// and its lock is had within kNetReadBoundMs. NetCount := the network
// boards shown. Nothing at all without a.Net.
void NetRefresh(BoardAppState& a, pf::Clock& clock, NetNotes& notes);

// The viewer's network board n (from 1): BoardLines (50 characters each),
// BoardOwner and BoardOrigin; false, and all left as they were, when there
// is no such board.
bool LoadNetBoard(BoardAppState& a, int n);

// After the working board was saved: it goes out as echomail with a new
// MSGID, which is remembered for its erase.
void NetPostBoard(BoardAppState& a, pf::Clock& clock, NetNotes& notes);
// After a local board was erased (its record as it was): when it went out,
// its erase goes out too.
void NetPostErase(BoardAppState& a, std::string_view record, pf::Clock& clock, NetNotes& notes);
// The same, for a caller of the store's lock that holds it already (the
// writer's save and the eraser's erase, so that no hang-up comes between
// a board and its post).
enum class StoreHeld { kNo, kYes };
void NetPostBoard(BoardAppState& a, pf::Clock& clock, NetNotes& notes, StoreHeld held);
void NetPostErase(BoardAppState& a, std::string_view record, pf::Clock& clock, NetNotes& notes, StoreHeld held);

// The wall tools' view of the network files: read under the store's lock,
// after NetRefresh.
struct NetFiles {
  NetCache cache;
  NetState state;
};
NetFiles ReadNetFiles(const BoardAppState& a);

// The sysop's hide and block, written under the store's lock.
std::optional<NetCacheBoard> NetHide(BoardAppState& a, int n, int& count);
bool NetBlock(BoardAppState& a, const ftn::Address& origin, int& taken);

// What is in the base from this BBS: messages posted and not yet marked
// sent by the tosser's scan, and every one of this BBS; none when the
// base's lock was not had.
struct NetUnsent {
  int unsent = 0, posted = 0;
};
std::optional<NetUnsent> CountUnsent(const BoardAppState& a, pf::Clock& clock);

}  // namespace tw
