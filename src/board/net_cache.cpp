// The network wall's records and state as bytes, and the merge of what the
// echo brings.
#include "board/net_cache.h"

#include <cstdio>
#include <unordered_set>

#include "board/store.h"
#include "door/text.h"

namespace tw {

namespace {

static_assert(kNetRecordLength == 468);
constexpr size_t kBbsAt = kNetKeyWidth, kOwnerAt = kBbsAt + kNetBbsMax, kLinesAt = kOwnerAt + kNameWidth;
constexpr size_t kSeenAt = kLinesAt + 7 * kLineWidth, kWrittenAt = kSeenAt + 8;
constexpr char kMagic[] = "TACKNET 1";

std::string Hex8(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "%08x", v);
  return s;
}

// Hex digits as a number; none for anything else or more than 16 digits.
std::optional<uint64_t> FromHex(std::string_view s) {
  if (s.empty() || s.size() > 16) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  return v;
}

std::string HexBytes(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    out += kDigits[static_cast<uint8_t>(c) >> 4];
    out += kDigits[static_cast<uint8_t>(c) & 15];
  }
  return out;
}

std::optional<std::string> BytesOfHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    auto b = FromHex(hex.substr(i, 2));
    if (!b) return std::nullopt;
    out += static_cast<char>(*b);
  }
  return out;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

uint32_t U32(uint64_t v) { return static_cast<uint32_t>(v); }

}  // namespace

std::string EncodeNetMark(const NetMark& m) {
  std::string s = std::string(kMagic) + " created " + Hex8(m.created) + " counter " + Hex8(m.counter) + " size " +
                  Num(static_cast<int64_t>(m.size)) + " last " + Num(m.last) + " pending " + Num(m.pending);
  return PadRight(s, kNetRecordLength);
}

std::optional<NetMark> DecodeNetMark(std::string_view record) {
  if (record.size() < static_cast<size_t>(kNetRecordLength) || !record.starts_with(kMagic)) return std::nullopt;
  std::vector<std::string_view> w = Words(record.substr(sizeof kMagic - 1, kNetRecordLength - (sizeof kMagic - 1)));
  if (w.size() != 10 || w[0] != "created" || w[2] != "counter" || w[4] != "size" || w[6] != "last" || w[8] != "pending")
    return std::nullopt;
  auto created = FromHex(w[1]), counter = FromHex(w[3]);
  if (!created || !counter || !IsDigits(w[5], w[5].size()) || !IsDigits(w[7], w[7].size()) ||
      !IsDigits(w[9], w[9].size()) || w[5].size() > 15 || w[7].size() > 10 || w[9].size() > 10)
    return std::nullopt;
  NetMark m;
  m.created = U32(*created);
  m.counter = U32(*counter);
  m.size = std::stoull(std::string(w[5]));
  m.last = U32(std::stoull(std::string(w[7])));
  m.pending = U32(std::stoull(std::string(w[9])));
  return m;
}

std::string EncodeNetBoard(const NetCacheBoard& b) {
  std::string r = PadRight(b.key, kNetKeyWidth) + PadRight(b.bbs, kNetBbsMax) + PadRight(b.owner, kNameWidth);
  for (const std::string& l : b.lines) r += PadRight(l, kLineWidth);
  return r + Hex8(b.first_seen) + Hex8(b.written);
}

NetCacheBoard DecodeNetBoard(std::string_view r) {
  NetCacheBoard b;
  b.key = Trim(Field(r, 0, kNetKeyWidth, ' '));
  b.bbs = Trim(Field(r, kBbsAt, kNetBbsMax, ' '));
  b.owner = Trim(Field(r, kOwnerAt, kNameWidth, ' '));
  for (size_t i = 0; i < b.lines.size(); ++i)
    b.lines[i] = TrimRight(Field(r, kLinesAt + i * kLineWidth, kLineWidth, ' '));
  b.first_seen = U32(FromHex(Field(r, kSeenAt, 8, '0')).value_or(0));
  b.written = U32(FromHex(Field(r, kWrittenAt, 8, '0')).value_or(0));
  return b;
}

std::string EncodeNetCache(const NetCache& c) {
  std::string out = EncodeNetMark(c.mark);
  out.reserve(out.size() * (c.boards.size() + 1));
  for (const NetCacheBoard& b : c.boards) out += EncodeNetBoard(b);
  return out;
}

NetCache DecodeNetCache(std::string_view bytes) {
  NetCache c;
  auto mark = DecodeNetMark(bytes.substr(0, kNetRecordLength));
  if (!mark) return c;
  c.mark = *mark;
  for (size_t at = kNetRecordLength; at + kNetRecordLength <= bytes.size(); at += kNetRecordLength)
    c.boards.push_back(DecodeNetBoard(bytes.substr(at, kNetRecordLength)));
  return c;
}

std::string EncodeNetState(const NetState& s) {
  std::string out = "serial " + Hex8(s.serial) + "\n";
  for (const NetPosted& p : s.posted) {
    char h[24];
    std::snprintf(h, sizeof h, "%016llx", static_cast<unsigned long long>(p.hash));
    out += "posted " + std::string(h) + " " + p.msgid + "\n";
  }
  for (const std::string& k : s.gone) out += "gone " + k + "\n";
  for (const std::string& k : s.hidden) out += "hidden " + k + "\n";
  for (const std::string& a : s.blocked) out += "blocked " + a + "\n";
  for (const NetOutgoing& m : s.outbox)
    out += "outbox " + HexBytes(jam::EncodeMessageHeader(m.header)) + " " + HexBytes(m.text) + "\n";
  return out;
}

NetState DecodeNetState(const std::vector<std::string>& lines) {
  NetState s;
  for (const std::string& line : lines) {
    std::vector<std::string_view> w = Words(line);
    if (w.size() < 2) continue;
    const std::string_view kind = w[0];
    // A MSGID key is an address and a serial: two words.
    const std::string rest = w.size() == 3 ? std::string(w[1]) + " " + std::string(w[2]) : std::string(w[1]);
    if (kind == "serial" && w.size() == 2) {
      if (auto v = FromHex(w[1]); v && *v <= 0xFFFFFFFFu) s.serial = U32(*v);
    } else if (kind == "posted" && w.size() == 4) {
      auto h = FromHex(w[1]);
      std::string id = std::string(w[2]) + " " + std::string(w[3]);
      if (h && ftn::ParseMsgId(id)) PushBounded(s.posted, NetPosted{*h, id}, kMostPosted);
    } else if ((kind == "gone" || kind == "hidden") && w.size() == 3) {
      auto id = ftn::ParseMsgId(rest);
      if (!id) continue;
      PushBounded(kind == "gone" ? s.gone : s.hidden, id->Key(), kind == "gone" ? kMostGone : kMostHidden);
    } else if (kind == "blocked" && w.size() == 2) {
      if (auto a = ftn::ParseAddress(w[1])) PushBounded(s.blocked, ftn::FormatAddress(*a, false), kMostBlocked);
    } else if (kind == "outbox" && w.size() == 3) {
      auto header = BytesOfHex(w[1]);
      auto text = BytesOfHex(w[2]);
      if (!header || !text) continue;
      jam::DecodedHeader d = jam::DecodeMessageHeader(*header, header->size());
      if (!d.header || d.length != header->size() || text->size() > kNetTextMax) continue;
      PushBounded(s.outbox, NetOutgoing{*d.header, *text}, kMostOutbox);
    }
  }
  return s;
}

uint64_t NetBoardHash(std::string_view record) {
  uint64_t h = 14695981039346656037ull;
  for (char c : record.substr(std::min<size_t>(record.size(), kNumberWidth))) {
    h ^= static_cast<uint8_t>(c);
    h *= 1099511628211ull;
  }
  return h;
}

namespace {

bool Blocked(const NetState& s, const ftn::Address& a) {
  const std::string addr = ftn::FormatAddress(a, false);
  for (const std::string& b : s.blocked)
    if (b == addr) return true;
  return false;
}

std::string Where(const jam::Entry& e) { return "message " + Num(e.number); }

}  // namespace

NetChange MergeBatch(NetCache& cache, NetState& state, const NetConfig& c, const jam::Batch& batch, uint32_t now,
                     uint64_t header_size) {
  NetChange change;
  std::unordered_set<std::string> here, out(state.gone.begin(), state.gone.end());
  out.insert(state.hidden.begin(), state.hidden.end());
  for (const NetCacheBoard& b : cache.boards) here.insert(b.key);
  for (const jam::Entry& e : batch.entries) {
    if (e.number <= cache.mark.last) continue;  // read already
    if (!e.message) {
      if (!e.deleted) change.notes.push_back(Where(e) + " skipped: " + e.skipped);
      continue;
    }
    NetMessage m = ParseNetMessage(*e.message);
    if (auto* skip = std::get_if<NetSkip>(&m)) {
      change.notes.push_back(Where(e) + " skipped: " + skip->reason);
      continue;
    }
    const ftn::MsgId& id = std::holds_alternative<NetBoard>(m) ? std::get<NetBoard>(m).id : std::get<NetErase>(m).id;
    if (ftn::SameSystem(id.address, c.address) || Blocked(state, id.address)) continue;
    if (auto* board = std::get_if<NetBoard>(&m)) {
      const std::string key = board->id.Key();
      if (here.count(key) || out.count(key)) continue;  // a duplicate, or erased before it came
      cache.boards.push_back({key, board->bbs, board->owner, board->lines, now, board->written});
      here.insert(key);
      ++change.added;
      change.boards = true;
      continue;
    }
    const std::string key = std::get<NetErase>(m).board.Key();
    if (!out.count(key)) {
      PushBounded(state.gone, key, kMostGone);
      out.insert(key);
    }
    if (here.erase(key)) {
      std::erase_if(cache.boards, [&](const NetCacheBoard& b) { return b.key == key; });
      ++change.erased;
      change.boards = true;
    }
  }
  cache.mark.created = batch.fixed.date_created;
  cache.mark.counter = batch.fixed.mod_counter;
  cache.mark.size = header_size;
  cache.mark.last = std::max(cache.mark.last, batch.last);
  Prune(cache, state, c, now, change);
  return change;
}

void Prune(NetCache& cache, NetState& state, const NetConfig& c, uint32_t now, NetChange& change) {
  auto drop = [&](const NetCacheBoard& b) {
    PushBounded(state.gone, b.key, kMostGone);
    ++change.dropped;
    change.boards = true;
    return true;
  };
  // The door's own clock says when a board was first seen here: the dates
  // messages carry are the writing system's, and tossers get them wrong.
  const uint64_t life = uint64_t{static_cast<uint32_t>(c.expire_days)} * 86400;
  if (life > 0)
    std::erase_if(cache.boards, [&](const NetCacheBoard& b) { return b.first_seen + life <= now && drop(b); });
  const size_t keep = static_cast<size_t>(c.keep);
  if (cache.boards.size() > keep) {
    const auto end = cache.boards.begin() + static_cast<std::ptrdiff_t>(cache.boards.size() - keep);
    for (auto it = cache.boards.begin(); it != end; ++it) drop(*it);
    cache.boards.erase(cache.boards.begin(), end);
  }
}

std::optional<NetCacheBoard> HideBoard(NetCache& cache, NetState& state, int n) {
  if (n < 1 || static_cast<size_t>(n) > cache.boards.size()) return std::nullopt;
  NetCacheBoard b = cache.boards[static_cast<size_t>(n - 1)];
  cache.boards.erase(cache.boards.begin() + (n - 1));
  PushBounded(state.hidden, b.key, kMostHidden);
  return b;
}

bool BlockOrigin(NetCache& cache, NetState& state, const ftn::Address& origin, int& taken) {
  taken = 0;
  if (Blocked(state, origin)) return false;
  PushBounded(state.blocked, ftn::FormatAddress(origin, false), kMostBlocked);
  taken = static_cast<int>(std::erase_if(cache.boards, [&](const NetCacheBoard& b) {
    auto id = ftn::ParseMsgId(b.key);
    return id && ftn::SameSystem(id->address, origin);
  }));
  return true;
}

}  // namespace tw
