/*
 * Turns the attach messages into bytes and back, with no I/O of its own. A sender builds a payload
 * with an Encode function and frames it with Append; the receiver feeds whatever bytes arrive to
 * Reader::Push, takes whole messages from Reader::Next and hands their payloads to the matching
 * Decode function. Reader's offsets carry over between calls, so messages may arrive split or
 * joined at any point. Screens travel either whole or as runs of changed cells, and a run list
 * makes sense only on the screen it was made against.
 */
#include "attach/attach_wire.h"

#include <charconv>

namespace pf::wire {

namespace {

// A new Type must be added to this switch too, or Push takes its first message for a broken peer.
bool KnownType(char t) {
  switch (static_cast<Type>(t)) {
    case Type::kHello:
    case Type::kKey:
    case Type::kInput:
    case Type::kWindow:
    case Type::kScreen:
    case Type::kFacts:
    case Type::kRefused:
    case Type::kShellBegin:
    case Type::kOutput:
    case Type::kShellEnd:
    case Type::kStatusRows:
    case Type::kChanges:
      return true;
  }
  return false;
}

// Keeps the low 16 bits, high byte first: 80 goes out as 0x00 0x50, and 65536 would go out as 0.
void Put16(std::string& out, int v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

int Get16(std::string_view s, size_t at) {
  // Without the unsigned casts, a byte from 0x80 up would be sign-extended where char is signed.
  // The caller makes sure that at + 1 is inside s.
  return (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]);
}

}  // namespace

void Append(std::string& out, Type type, std::string_view payload) {
  // A longer payload is cut without notice, which keeps the length within what Push accepts at the
  // other end.
  if (payload.size() > kMaxPayload) payload = payload.substr(0, kMaxPayload);
  out += static_cast<char>(type);
  Put16(out, static_cast<int>(payload.size()));
  out.append(payload);
}

bool Reader::Push(std::string_view bytes) {
  if (broken_) return false;
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    checked_ -= start_;
    start_ = 0;
  }
  buffer_.append(bytes);
  // Each header is checked as soon as it is whole, so what is held never
  // grows past one message and its header.
  while (checked_ + 3 <= buffer_.size()) {
    if (!KnownType(buffer_[checked_]) || static_cast<size_t>(Get16(buffer_, checked_ + 1)) > kMaxPayload) {
      broken_ = true;
      return false;
    }
    // This may step past the end of the buffer: a header of length 5 at offset 0 moves checked_ to
    // 8 though three bytes are held. The loop then waits until the next header is whole.
    checked_ += 3 + Get16(buffer_, checked_ + 1);
  }
  return true;
}

std::optional<Message> Reader::Next() {
  // Once the stream is broken nothing more is handed out, not even whole messages that came before
  // the bad header.
  if (broken_ || buffer_.size() - start_ < 3) return std::nullopt;
  const size_t len = Get16(buffer_, start_ + 1);
  if (buffer_.size() - start_ < 3 + len) return std::nullopt;
  Message m{static_cast<Type>(buffer_[start_]), buffer_.substr(start_ + 3, len)};
  start_ += 3 + len;
  // Taken messages stay in front until they exceed 32768 bytes, so the rest is not moved down for
  // every message. checked_ is never behind start_, so the subtraction cannot wrap.
  if (start_ > 4 * kMaxPayload) {
    buffer_.erase(0, start_);
    checked_ -= start_;
    start_ = 0;
  }
  return m;
}

std::string EncodeHello(const Hello& h) {
  std::string out;
  out += static_cast<char>(h.version);
  out += h.mode;
  Put16(out, h.rows);
  Put16(out, h.cols);
  return out;
}

std::optional<Hello> DecodeHello(std::string_view payload) {
  // Bytes after the sixth are ignored, so a longer hello still decodes, while DecodeSize wants its
  // exact length.
  if (payload.size() < 6) return std::nullopt;
  Hello h;
  h.version = static_cast<uint8_t>(payload[0]);
  h.mode = payload[1];
  h.rows = Get16(payload, 2);
  h.cols = Get16(payload, 4);
  if (h.mode != kAttach && h.mode != kQuery) return std::nullopt;
  return h;
}

std::string EncodeSize(int rows, int cols) {
  std::string out;
  Put16(out, rows);
  Put16(out, cols);
  return out;
}

bool DecodeSize(std::string_view payload, int& rows, int& cols) {
  if (payload.size() != 4) return false;
  rows = Get16(payload, 0);
  cols = Get16(payload, 2);
  return true;
}

std::string EncodeScreen(const LocalScreen& screen) {
  std::string out;
  EncodeScreenInto(screen, out);
  return out;
}

void EncodeScreenInto(const LocalScreen& screen, std::string& out) {
  ScreenCopy cells;
  screen.CopyTo(cells);
  out.assign(reinterpret_cast<const char*>(cells.data()), cells.size());
  out.resize(kScreenPayload);
  out[4000] = static_cast<char>(screen.CursorRow());
  out[4001] = static_cast<char>(screen.CursorCol());
  out[4002] = static_cast<char>(screen.CursorVisible() ? 1 : 0);
}

std::string EncodeChanges(std::string_view before, std::string_view after) {
  // An empty result means the sizes were wrong; two equal screens still give the three cursor
  // bytes.
  if (before.size() != kScreenPayload || after.size() != kScreenPayload) return {};
  std::string out(after.substr(4000, 3));
  auto same = [&](int r, int c) {
    const size_t at = 2 * static_cast<size_t>(r * LocalScreen::kCols + c);
    return before[at] == after[at] && before[at + 1] == after[at + 1];
  };
  for (int r = 0; r < LocalScreen::kRows; ++r) {
    for (int c = 0; c < LocalScreen::kCols;) {
      if (same(r, c)) {
        ++c;
        continue;
      }
      // The run goes on over single unchanged cells: two bytes of a cell
      // cost less than the three of another run's start.
      int end = c + 1;
      while (end < LocalScreen::kCols && (!same(r, end) || (end + 1 < LocalScreen::kCols && !same(r, end + 1)))) ++end;
      // Rows and columns are sent counted from 1. If zero-based columns 4, 6 and 9 of the top row
      // changed, the first run is row 1, column 5, count 3: nine bytes, where two runs would take
      // ten. Column 9 gets its own run, as two unchanged cells lie between.
      out += static_cast<char>(r + 1);
      out += static_cast<char>(c + 1);
      out += static_cast<char>(end - c);
      out.append(after.substr(2 * static_cast<size_t>(r * LocalScreen::kCols + c), 2 * static_cast<size_t>(end - c)));
      c = end;
    }
  }
  return out;
}

bool DecodeChanges(std::string_view payload, LocalScreen& screen) {
  if (payload.size() < 3) return false;
  // Every run is checked before any is drawn.
  for (size_t at = 3; at < payload.size();) {
    // Compared as what is left, since at never exceeds the size here and the subtraction cannot
    // wrap.
    if (payload.size() - at < 3) return false;
    const int row = static_cast<unsigned char>(payload[at]), col = static_cast<unsigned char>(payload[at + 1]),
              count = static_cast<unsigned char>(payload[at + 2]);
    // The last column is col + count - 1: on 80 columns, column 80 with count 1 fits, and column
    // 79 with count 3 reaches 81 and is refused.
    if (row < 1 || row > LocalScreen::kRows || col < 1 || count < 1 || col + count - 1 > LocalScreen::kCols ||
        payload.size() - at - 3 < 2 * static_cast<size_t>(count))
      return false;
    at += 3 + 2 * static_cast<size_t>(count);
  }
  // This pass repeats no checks: it reads the same runs the first pass accepted.
  for (size_t at = 3; at < payload.size();) {
    const int row = static_cast<unsigned char>(payload[at]), col = static_cast<unsigned char>(payload[at + 1]),
              count = static_cast<unsigned char>(payload[at + 2]);
    at += 3;
    for (int i = 0; i < count; ++i, at += 2) {
      const Cell cell{static_cast<uint8_t>(payload[at]), static_cast<uint8_t>(payload[at + 1])};
      // A run may carry unchanged cells that bridge two changes; these are not put again.
      if (screen.At(row, col + i) != cell) screen.PutCell(row, col + i, cell);
    }
  }
  screen.SetCursor(static_cast<unsigned char>(payload[0]), static_cast<unsigned char>(payload[1]));
  screen.ShowCursor(payload[2] != 0);
  return true;
}

bool DecodeScreen(std::string_view payload, LocalScreen& screen) {
  if (payload.size() != kScreenPayload) return false;
  for (int r = 0; r < LocalScreen::kRows; ++r) {
    for (int c = 0; c < LocalScreen::kCols; ++c) {
      const size_t at = 2 * static_cast<size_t>(r * LocalScreen::kCols + c);
      const Cell cell{static_cast<uint8_t>(payload[at]), static_cast<uint8_t>(payload[at + 1])};
      // Payload offsets count cells from 0, the screen's rows and columns from 1.
      if (screen.At(r + 1, c + 1) != cell) screen.PutCell(r + 1, c + 1, cell);
    }
  }
  screen.SetCursor(static_cast<unsigned char>(payload[4000]), static_cast<unsigned char>(payload[4001]));
  screen.ShowCursor(payload[4002] != 0);
  return true;
}

std::string EncodeStatusRows(int first, int count) {
  std::string out;
  out += static_cast<char>(first);
  out += static_cast<char>(count);
  return out;
}

bool DecodeStatusRows(std::string_view payload, int& first, int& count) {
  if (payload.size() != 2) return false;
  first = static_cast<unsigned char>(payload[0]);
  count = static_cast<unsigned char>(payload[1]);
  return true;
}

bool ValidKey(std::string_view key) {
  // A single byte of any value passes; a pair needs a zero byte first and a nonzero second, and an
  // empty key fails.
  if (key.size() == 1) return true;
  return key.size() == 2 && key[0] == '\0' && key[1] != '\0';
}

}  // namespace pf::wire

namespace pf {

namespace {

// A value ends at its line end: any control byte in one (a caller's name is
// what the BBS wrote) becomes a blank.
std::string Clean(std::string_view v) {
  std::string out(v);
  // Blanks replace control bytes one for one, so the length stays. The unsigned comparison leaves
  // bytes from 128 up alone.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return out;
}

int Number(std::string_view v) {
  // Stays 0 when the text does not start with a number or the number overflows a long; "12x" gives
  // 12.
  long n = 0;
  std::from_chars(v.data(), v.data() + v.size(), n);
  return static_cast<int>(n);
}

}  // namespace

std::string EncodeFacts(const NodeFacts& f) {
  std::string out;
  auto put = [&](const char* name, std::string_view value) {
    out += name;
    out += '=';
    out += Clean(value);
    out += '\n';
  };
  put("node", std::to_string(f.node));
  put("pid", std::to_string(f.pid));
  put("caller", f.caller);
  put("minutes_left", std::to_string(f.minutes_left));
  put("idle_seconds", std::to_string(f.idle_seconds));
  put("doing", f.doing);
  put("line", f.line);
  return out;
}

std::optional<NodeFacts> DecodeFacts(std::string_view text) {
  NodeFacts f;
  bool any = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view item = text.substr(0, end);
    // The last line may lack its line end; the rest is then empty and the loop stops.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    // Split at the first '=', so a value may hold more of them: "doing=a=b" gives "a=b".
    const std::string_view name = item.substr(0, eq), value = item.substr(eq + 1);
    // An unknown name counts too but sets nothing. Fields not named keep their defaults, and a
    // repeated name takes its last value.
    any = true;
    if (name == "node") f.node = Number(value);
    if (name == "pid") f.pid = Number(value);
    if (name == "caller") f.caller = value;
    if (name == "minutes_left") f.minutes_left = Number(value);
    if (name == "idle_seconds") f.idle_seconds = Number(value);
    if (name == "doing") f.doing = value;
    if (name == "line") f.line = value;
  }
  if (!any) return std::nullopt;
  return f;
}

}  // namespace pf
