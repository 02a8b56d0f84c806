// The network wall's files beside the wall's own, and the echo's base.
#include "board/net_wall.h"

#include <algorithm>

#include "board/store.h"
#include "board/store_internal.h"
#include "door/jam/base_disk.h"
#include "door/sysop_log.h"
#include "door/text.h"
#include "platform/files/files.h"
#include "platform/files/files_span.h"

namespace tw {

namespace {

using store_detail::StoreLock;

// The most TACKNET.DAT holds: the mark and 999 boards (keep's bound).
constexpr int64_t kMostCacheBytes = int64_t{kNetRecordLength} * (1 + 999);
constexpr int64_t kMostStateBytes = 4 << 20;

std::string DataDir(const BoardAppState& a) {
  const size_t cut = a.BoardFilePath.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : a.BoardFilePath.substr(0, cut + 1);
}

uint32_t Now(pf::Clock& clock, pf::Date& d, pf::TimeOfDay& t) {
  const pf::TimeOfDay before = clock.Time();
  d = clock.Today();
  t = clock.Time();
  if (pf::SecondOf(t) < pf::SecondOf(before)) d = clock.Today();  // the day turned in between
  return jam::JamDate(d, t);
}

uint32_t Now(pf::Clock& clock) {
  pf::Date d;
  pf::TimeOfDay t;
  return Now(clock, d, t);
}

std::string Failure(const std::exception& e) {
  if (auto* dos = dynamic_cast<const pf::DosError*>(&e))
    return std::string(dos->what()) + " (error " + Num(dos->number()) + ")";
  return e.what();
}

// The network's files, read and written under the store's lock.
class Files {
 public:
  explicit Files(const BoardAppState& a) : cache_(NetCachePath(a)), state_(NetStatePath(a)) {}

  // The mark and the number of boards, from the first record alone.
  NetMark Mark(int& boards) const {
    boards = 0;
    if (!pf::FileExists(cache_)) return {};
    pf::FileStart start = pf::ReadFileStart(cache_, kNetRecordLength);
    auto mark = DecodeNetMark(start.bytes);
    if (!mark) return {};
    boards = static_cast<int>(std::min<int64_t>(start.size / kNetRecordLength - 1, 999));
    return *mark;
  }
  NetCache Cache() const {
    if (!pf::FileExists(cache_)) return {};
    return DecodeNetCache(pf::ReadFileBytes(cache_, kMostCacheBytes));
  }
  NetState State() const {
    if (!pf::FileExists(state_)) return {};
    return DecodeNetState(pf::ReadTextLines(state_, kMostStateBytes));
  }
  void WriteCache(const NetCache& c) const { pf::WriteFileBytes(cache_, EncodeNetCache(c)); }
  // The mark alone, in place, when the boards after it stay as they are.
  void WriteMark(const NetMark& m) const {
    if (!pf::FileExists(cache_) || !DecodeNetMark(pf::ReadFileStart(cache_, kNetRecordLength).bytes)) {
      WriteCache(NetCache{m, {}});
      return;
    }
    pf::SpanFile(cache_, pf::SpanFile::Mode::kExisting).WriteAt(0, EncodeNetMark(m));
  }
  void WriteState(const NetState& s) const { pf::WriteFileBytes(state_, EncodeNetState(s)); }

 private:
  std::string cache_, state_;
};

// The outbox into the base, oldest first, as far as it goes: false when
// the base's lock was not had within the bound.
bool Flush(const BoardAppState& a, NetState& state, pf::Clock& clock, int bound_ms, NetNotes& notes) {
  if (state.outbox.empty()) return true;
  const NetConfig& c = *a.Net;
  size_t sent = 0;
  {
    jam::DiskBase base(c.base, pf::SpanFile::Mode::kCreate);
    if (!base.Lock(clock, bound_ms)) return false;
    const uint32_t now = Now(clock);
    try {
      for (; sent < state.outbox.size(); ++sent)
        jam::Append(base.files(), state.outbox[sent].header, state.outbox[sent].text, now, jam::Layout::kSevenBit);
    } catch (const std::exception& e) {
      notes.push_back("cannot post to " + pf::FileSubject(c.base) + ": " + Failure(e) + "; " +
                      Num(static_cast<int64_t>(state.outbox.size() - sent)) + " waiting");
    }
    base.Unlock();
  }
  state.outbox.erase(state.outbox.begin(), state.outbox.begin() + static_cast<std::ptrdiff_t>(sent));
  // The tosser's scan of the areas with new mail finds the base named here,
  // once until the scan takes the file away.
  if (sent > 0 && !c.echomail.empty()) {
    const std::string line = c.base + " " + c.area;
    bool listed = false;
    if (pf::FileExists(c.echomail))
      for (const std::string& l : pf::ReadTextLines(c.echomail)) listed = listed || l == line;
    if (!listed) pf::AppendTextLine(c.echomail, line);
  }
  return true;
}

void Queue(NetState& state, OutgoingMessage m, NetNotes& notes) {
  if (state.outbox.size() >= kMostOutbox)
    notes.push_back("the outbox is full (" + Num(static_cast<int64_t>(kMostOutbox)) +
                    " messages the base never took): its oldest message is dropped");
  PushBounded(state.outbox, NetOutgoing{std::move(m.header), std::move(m.text)}, kMostOutbox);
}

// What a failure of the network's files leaves: a note, and the wall as it is.
template <typename F>
void Guarded(NetNotes& notes, F&& f) {
  try {
    f();
  } catch (const pf::DosError& e) {
    notes.push_back(Failure(e));
  } catch (const jam::BaseError& e) {
    notes.push_back(e.what());
  }
}

void Refresh(BoardAppState& a, pf::Clock& clock, NetNotes& notes) {
  const NetConfig& c = *a.Net;
  Files files(a);
  int boards = 0;
  NetMark mark = files.Mark(boards);
  a.NetCount = Int16Saturated(boards);
  std::optional<NetState> state;
  if (mark.pending > 0) {
    state = files.State();
    // A base whose lock was not had for the posts is not had for the read
    // either: the caller waits no longer than once.
    if (!Flush(a, *state, clock, kNetReadBoundMs, notes)) return;
    files.WriteState(*state);
    mark.pending = static_cast<uint32_t>(state->outbox.size());
    files.WriteMark(mark);
  }
  if (!pf::FileExists(c.base + ".jhr")) return;
  jam::DiskBase base(c.base, pf::SpanFile::Mode::kExisting);
  if (!base.Lock(clock, kNetReadBoundMs)) return;  // the boards as they are
  jam::Files& jf = base.files();
  const uint64_t size = jf.Size(jam::Part::kHeaders);
  auto fixed = jam::DecodeFixedHeader(jf.Read(jam::Part::kHeaders, 0, jam::kFixedHeaderSize));
  if (!fixed) {
    if (size > 0) throw jam::BaseError(pf::FileSubject(c.base + ".jhr") + " is not a JAM message base");
    return;
  }
  if (fixed->date_created == mark.created && fixed->mod_counter == mark.counter && size == mark.size) return;

  NetCache cache = files.Cache();
  if (!state) state = files.State();
  // A base made anew, or renumbered by the tosser's maintenance (fewer
  // numbers than were read), is read from its start; what is here already
  // stays as it is.
  const uint64_t numbers = jf.Size(jam::Part::kIndex) / jam::kIndexRecordSize;
  if (cache.mark.created != fixed->date_created || fixed->base_msg_num + numbers <= cache.mark.last)
    cache.mark.last = 0;
  const uint32_t now = Now(clock);
  NetChange change;
  bool more = false;
  for (uint32_t i = 0; i < kNetBatchesPerRead; ++i) {
    jam::Batch batch = jam::ReadAfter(jf, cache.mark.last, jam::Limits{});
    NetChange step = MergeBatch(cache, *state, c, batch, now, size);
    change.boards = change.boards || step.boards;
    for (std::string& n : step.notes) change.notes.push_back(std::move(n));
    more = batch.more;
    if (!more) break;
  }
  base.Unlock();
  // Messages left for the next time: the mark must not say the base is read.
  if (more) cache.mark.size = 0;
  cache.mark.pending = static_cast<uint32_t>(state->outbox.size());
  for (std::string& n : change.notes) notes.push_back("the echo " + c.area + ": " + n);
  files.WriteState(*state);
  if (change.boards) {
    files.WriteCache(cache);
  } else {
    files.WriteMark(cache.mark);
  }
  a.NetCount = Int16Saturated(static_cast<int64_t>(cache.boards.size()));
}

// A post under the store's lock: `make` composes the message (or nothing)
// with the state's next serial.
template <typename F>
void Post(BoardAppState& a, pf::Clock& clock, NetNotes& notes, StoreHeld held, F&& make) {
  Guarded(notes, [&] {
    std::optional<StoreLock> lock;
    if (held == StoreHeld::kNo) lock.emplace(a);
    Files files(a);
    NetState state = files.State();
    pf::Date d;
    pf::TimeOfDay t;
    const uint32_t serial = ftn::NextSerial(state.serial, Now(clock, d, t));
    std::optional<OutgoingMessage> m = make(state, serial, d, t);
    if (!m) return;
    state.serial = serial;
    Queue(state, std::move(*m), notes);
    Flush(a, state, clock, kNetPostBoundMs, notes);
    files.WriteState(state);
    int boards = 0;
    NetMark mark = files.Mark(boards);
    mark.pending = static_cast<uint32_t>(state.outbox.size());
    files.WriteMark(mark);
  });
}

std::array<std::string, 7> LinesOf(std::string_view record) {
  BoardRecord r = DecodeBoardRecord(record);
  return r.Lines;
}

}  // namespace

std::vector<std::string> LoadNet(BoardAppState& a) {
  a.Net.reset();
  std::optional<NetConfigResult> r = LoadNetConfig(DataDir(a));
  if (!r) return {};
  if (r->config) a.Net = std::move(*r->config);
  return r->failures;
}

void LogNetNotes(DoorSession& s, const NetNotes& notes) {
  for (const std::string& n : notes) DoorLogNote(s, "network wall: " + n);
}

std::string NetCachePath(const BoardAppState& a) { return DataDir(a) + kNetCacheName; }
std::string NetStatePath(const BoardAppState& a) { return DataDir(a) + kNetStateName; }

void NetRefresh(BoardAppState& a, pf::Clock& clock, NetNotes& notes) {
  a.NetCount = 0;
  if (!a.Net) return;
  Guarded(notes, [&] {
    // Most views find nothing new: the mark and the base's fixed header
    // tell it from one read of each, without the store's lock (the mark is
    // replaced whole, and what a racing read gets wrong the look under the
    // lock puts right, or the next view).
    int boards = 0;
    const NetMark mark = Files(a).Mark(boards);
    if (mark.pending == 0) {
      std::optional<jam::Peek> peek = jam::PeekBase(a.Net->base, clock, kNetReadBoundMs);
      const bool same = peek && (!peek->there || (peek->fixed && peek->fixed->date_created == mark.created &&
                                                  peek->fixed->mod_counter == mark.counter && peek->size == mark.size));
      if (!peek || same) {
        a.NetCount = Int16Saturated(boards);
        return;
      }
    }
    StoreLock lock(a);
    Refresh(a, clock, notes);
  });
}

bool LoadNetBoard(BoardAppState& a, int n) {
  if (!a.Net || n < 1 || n > 999) return false;
  StoreLock lock(a);
  const std::string path = NetCachePath(a);
  if (!pf::FileExists(path)) return false;
  pf::RecordFile file(path, kNetRecordLength);
  if (n + 1 > file.Count() || !DecodeNetMark(file.Read(1))) return false;
  NetCacheBoard b = DecodeNetBoard(file.Read(n + 1));
  for (size_t i = 0; i < b.lines.size(); ++i) a.BoardLines[i] = PadRight(b.lines[i], kLineWidth);
  a.BoardOwner = PadRight(b.owner, kNameWidth);
  a.BoardOrigin = b.bbs;
  return true;
}

void NetPostBoard(BoardAppState& a, pf::Clock& clock, NetNotes& notes) {
  NetPostBoard(a, clock, notes, StoreHeld::kNo);
}

void NetPostErase(BoardAppState& a, std::string_view record, pf::Clock& clock, NetNotes& notes) {
  NetPostErase(a, record, clock, notes, StoreHeld::kNo);
}

void NetPostBoard(BoardAppState& a, pf::Clock& clock, NetNotes& notes, StoreHeld held) {
  if (!a.Net) return;
  const std::string record = EncodeBoardRecord(BoardRecord{"", a.CallerBoardName, a.BoardLines});
  Post(a, clock, notes, held, [&](NetState& state, uint32_t serial, const pf::Date& d, const pf::TimeOfDay& t) {
    NetPost p{a.CallerBoardName, a.BoardLines, d, t, serial};
    PushBounded(state.posted, NetPosted{NetBoardHash(record), ftn::FormatMsgId({a.Net->address, serial})}, kMostPosted);
    return std::optional<OutgoingMessage>(ComposeBoardMessage(*a.Net, p));
  });
}

void NetPostErase(BoardAppState& a, std::string_view record, pf::Clock& clock, NetNotes& notes, StoreHeld held) {
  if (!a.Net) return;
  const uint64_t hash = NetBoardHash(record);
  Post(a, clock, notes, held, [&](NetState& state, uint32_t serial, const pf::Date& d, const pf::TimeOfDay& t) {
    auto it =
        std::find_if(state.posted.begin(), state.posted.end(), [&](const NetPosted& p) { return p.hash == hash; });
    if (it == state.posted.end()) return std::optional<OutgoingMessage>();  // it never went out
    std::optional<ftn::MsgId> board = ftn::ParseMsgId(it->msgid);
    state.posted.erase(it);
    if (!board) return std::optional<OutgoingMessage>();
    const std::string owner(record.substr(kNumberWidth, kNameWidth));
    NetErasePost e{Trim(owner), *board, BoardSubject(LinesOf(record)), d, t, serial};
    return std::optional<OutgoingMessage>(ComposeEraseMessage(*a.Net, e));
  });
}

NetFiles ReadNetFiles(const BoardAppState& a) {
  StoreLock lock(a);
  Files files(a);
  return {files.Cache(), files.State()};
}

std::optional<NetCacheBoard> NetHide(BoardAppState& a, int n, int& count) {
  StoreLock lock(a);
  Files files(a);
  NetCache cache = files.Cache();
  NetState state = files.State();
  count = static_cast<int>(cache.boards.size());
  std::optional<NetCacheBoard> hidden = HideBoard(cache, state, n);
  if (!hidden) return hidden;
  files.WriteState(state);
  files.WriteCache(cache);
  return hidden;
}

bool NetBlock(BoardAppState& a, const ftn::Address& origin, int& taken) {
  StoreLock lock(a);
  Files files(a);
  NetCache cache = files.Cache();
  NetState state = files.State();
  if (!BlockOrigin(cache, state, origin, taken)) return false;
  files.WriteState(state);
  files.WriteCache(cache);
  return true;
}

std::optional<NetUnsent> CountUnsent(const BoardAppState& a, pf::Clock& clock) {
  NetUnsent out;
  if (!pf::FileExists(a.Net->base + ".jhr")) return out;
  jam::DiskBase base(a.Net->base, pf::SpanFile::Mode::kExisting);
  if (!base.Lock(clock, kNetPostBoundMs)) return std::nullopt;
  uint32_t after = 0;
  for (;;) {
    jam::Batch batch = jam::ReadAfter(base.files(), after, jam::Limits{});
    for (const jam::Entry& e : batch.entries) {
      if (!e.message) continue;
      const jam::MessageHeader& h = e.message->header;
      const std::string* origin = h.Find(jam::field::kOAddress);
      auto address = origin ? ftn::ParseAddress(*origin) : std::nullopt;
      if (!(h.attribute & jam::attr::kLocal) || !address || !ftn::SameSystem(*address, a.Net->address)) continue;
      ++out.posted;
      if (!(h.attribute & jam::attr::kSent)) ++out.unsent;
    }
    if (!batch.more || batch.last == after) break;
    after = batch.last;
  }
  return out;
}

}  // namespace tw
