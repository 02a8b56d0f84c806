// The wall's echomail messages: composed for a save or an erase, and read
// back from whatever the network brings.
#include "board/net_message.h"

#include <vector>

#include "board/store.h"
#include "door/text.h"
#include "platform/console/cp437.h"

namespace tw {

namespace {

// Writes the wall's two kinds of message, a board and an erase, and reads either back. Both
// Compose functions take the header from Begin, put the Kludges lines first in the text, then
// their own lines, and close with End. ParseNetMessage goes the other way: it parts kludges from
// body, checks the wall kludge, the MSGID, the size and the origin line in that order, and returns
// a board, an erase or a NetSkip saying why not. Names and rows it reads are converted to code
// page 437 before they are cleaned and cut, so widths count converted characters.
const std::string kProgram = std::string("Tackwall ") + TACKWALL_VERSION;

// A name or line as this door stores it: no control bytes, cut to width.
std::string Clean(std::string_view s, size_t width) { return TrimRight(Left(WithoutControls(s), width)); }

jam::Subfield Sub(uint16_t id, std::string data) { return jam::Subfield{id, 0, std::move(data)}; }

// The header every message of the wall carries: local echomail not yet
// sent, from the owner to All.
OutgoingMessage Begin(const NetConfig& c, std::string_view owner, std::string subject, const pf::Date& date,
                      const pf::TimeOfDay& time, uint32_t serial) {
  // The serial is the caller's to choose: with the address it makes the MSGID, so a serial used
  // twice would give two messages the same one.
  OutgoingMessage m;
  jam::MessageHeader& h = m.header;
  h.attribute = jam::attr::kLocal | jam::attr::kTypeEcho;
  h.date_written = jam::JamDate(date, time);
  h.subfields = {
      Sub(jam::field::kOAddress, ftn::FormatAddress(c.address, true)),
      Sub(jam::field::kSenderName, Trim(Clean(owner, kNameWidth))),
      Sub(jam::field::kReceiverName, "All"),
      Sub(jam::field::kSubject, Left(subject, kNetSubjectMax)),
      Sub(jam::field::kMsgId, ftn::FormatMsgId({c.address, serial})),
      Sub(jam::field::kPid, kProgram),
  };
  return m;
}

// The kludges that tell the walls what a message is. They are lines of the
// text rather than JAM kludge subfields: the sysops' tosser exports only the
// subfields it knows (MSGID, REPLY, PID ...) and drops the others, but
// carries every line of the text.
std::string Kludges(std::string_view wall) {
  // The literal is broken after \x01 because a hex escape swallows every hex digit that follows,
  // and the C of CHRS is one.
  return "\x01"
         "CHRS: CP437 2\r\x01" +
         std::string(kNetKludge) + ": " + std::string(wall) + "\r";
}

// ParseNetMessage looks for the tear line directly above the origin line, so the order here
// matters. The address is the one Begin puts in the MSGID, as the reader demands that the two be
// of the same system.
void End(const NetConfig& c, std::string& text) {
  text += ftn::TearLine(kProgram) + "\r" + ftn::OriginLine(c.bbs, c.address) + "\r";
}

enum class Charset { kCp437, kUtf8, kLatin1 };

// Only the first word counts, so "UTF-8 4" is UTF-8. An unknown name falls to code page 437, whose
// bytes pass unchanged.
Charset CharsetOf(std::string_view value) {
  std::string word = Upper(value.substr(0, value.find(' ')));
  if (word == "UTF-8" || word == "UTF8") return Charset::kUtf8;
  if (word == "LATIN-1" || word == "ISO-8859-1" || word == "LATIN1") return Charset::kLatin1;
  return Charset::kCp437;
}

char Cp437Of(char32_t ch) {
  if (ch < 0x80) return static_cast<char>(ch);
  int b = pf::UnicodeToCp437(ch);
  return b < 0 ? '?' : static_cast<char>(b);
}

// Text in the message's character set as code page 437.
std::string ToCp437(std::string_view s, Charset cs) {
  if (cs == Charset::kCp437) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    // A Latin-1 byte is its own Unicode number, so it needs no decoding.
    if (b < 0x80 || cs == Charset::kLatin1) {
      out += Cp437Of(b);
      ++i;
      continue;
    }
    const int more = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    // The lead byte gives its low bits and each following byte six more: C3 A9 starts as 3, then 3
    // << 6 | 0x29 is 0xE9.
    char32_t ch = more == 3 ? b & 0x07 : more == 2 ? b & 0x0F : b & 0x1F;
    size_t k = 1;
    for (; more > 0 && k <= static_cast<size_t>(more) && i + k < s.size(); ++k) {
      const uint8_t c = static_cast<uint8_t>(s[i + k]);
      if ((c & 0xC0) != 0x80) break;
      ch = ch << 6 | (c & 0x3F);
    }
    // k counts the bytes used, lead byte included. In C3 41 the loop stops at k = 1, so one '?'
    // stands for C3 and the 41 is read afresh as 'A'.
    if (more < 0 || k != static_cast<size_t>(more) + 1) {
      out += '?';
      i += k;  // the bytes up to the one that broke the character
      continue;
    }
    out += Cp437Of(ch);
    i += k;
  }
  return out;
}

// CR, LF and CR LF each end one line. Empty lines are kept, since a row's place on the board
// depends on them, but a final line end adds no extra one.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> out;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) out.push_back(std::move(line));
  return out;
}

}  // namespace

std::string BoardSubject(const std::array<std::string, 7>& lines) {
  for (const std::string& l : lines) {
    std::string t = Trim(WithoutControls(l));
    if (!t.empty()) return TrimRight(Left(t, kNetSubjectMax));
  }
  return {};
}

OutgoingMessage ComposeBoardMessage(const NetConfig& c, const NetPost& p) {
  OutgoingMessage m = Begin(c, p.owner, BoardSubject(p.lines), p.date, p.time, p.serial);
  m.text = Kludges("BOARD");
  // All seven rows go out, blank ones too, because the reader takes row i from body line i. Clean
  // trims only the right, so indentation survives.
  for (const std::string& l : p.lines) m.text += Clean(l, kLineWidth) + "\r";
  End(c, m.text);
  return m;
}

OutgoingMessage ComposeEraseMessage(const NetConfig& c, const NetErasePost& p) {
  const std::string subject = Trim(Clean(p.board_subject, kNetSubjectMax));
  OutgoingMessage m =
      Begin(c, p.owner, subject.empty() ? "Erased board" : "Erased: " + subject, p.date, p.time, p.serial);
  const std::string board = ftn::FormatMsgId(p.board);
  // The same id goes into the reply field and the kludge; ParseNetMessage acts on the kludge
  // alone.
  m.header.subfields.push_back(Sub(jam::field::kReplyId, board));
  m.text = Kludges("ERASE " + board) + Trim(Clean(p.owner, kNameWidth)) + " has erased this board from the wall:\r" +
           subject + "\r";
  End(c, m.text);
  return m;
}

NetMessage ParseNetMessage(const jam::Message& m) {
  const jam::MessageHeader& h = m.header;
  std::vector<std::string> kludges;
  // Kludges may come as header subfields or as lines of the text, so both are gathered into one
  // list, the header's first.
  for (std::string_view k : h.All(jam::field::kFtsKludge)) kludges.emplace_back(k);
  std::vector<std::string> lines = Lines(m.text);
  std::vector<std::string> body;
  for (std::string& l : lines) {
    if (!l.empty() && l[0] == '\x01')
      kludges.push_back(l);
    else if (l.substr(0, 8) != "SEEN-BY:")
      body.push_back(std::move(l));
  }
  Charset cs = Charset::kCp437;
  std::optional<ftn::Kludge> wall;
  std::string msgid_text = h.Find(jam::field::kMsgId) ? *h.Find(jam::field::kMsgId) : "";
  for (const std::string& k : kludges) {
    auto kl = ftn::ParseKludge(k);
    if (!kl) continue;
    std::string key = Upper(kl->keyword);
    // The last charset kludge wins, so one in the text overrides the header's. No text is
    // converted until this loop is done.
    if (key == "CHRS" || key == "CHARSET") cs = CharsetOf(kl->value);
    // A MSGID in the header field comes first; a kludge is used only when that is absent or empty.
    if (key == "MSGID" && msgid_text.empty()) msgid_text = kl->value;
    if (key == kNetKludge) {
      // The same kludge twice is a tosser that kept the text's line beside
      // the subfield it made of it; two that differ are no message of a wall.
      if (wall && wall->value != kl->value) return NetSkip{"TACKWALL kludges that differ"};
      wall = kl;
    }
  }
  if (!wall) return NetSkip{"not a wall message (no TACKWALL kludge)"};
  auto id = ftn::ParseMsgId(msgid_text);
  if (!id) return NetSkip{"no MSGID of an FTN address and a serial ('" + Clean(msgid_text, 100) + "')"};
  if (m.text.size() > kNetTextMax)
    return NetSkip{"a text of " + Num(static_cast<int64_t>(m.text.size())) + " bytes, more than a board's " +
                   Num(static_cast<int64_t>(kNetTextMax))};
  // Searched from the bottom, so the last origin line counts and a similar line higher up stays
  // part of the board. With seven rows, a tear line and the origin, origin_at stays 9, the body is
  // cut to 8 and the tear line's removal leaves 7.
  size_t origin_at = body.size();
  std::optional<ftn::Origin> origin;
  while (origin_at > 0 && !(origin = ftn::ParseOriginLine(body[origin_at - 1]))) --origin_at;
  if (!origin) return NetSkip{"no origin line"};
  if (!ftn::SameSystem(origin->address, id->address))
    return NetSkip{"the origin line's " + ftn::FormatAddress(origin->address, false) + " is not the MSGID's " +
                   ftn::FormatAddress(id->address, false)};
  body.resize(origin_at - 1);
  if (!body.empty() && ftn::IsTearLine(body.back())) body.pop_back();

  std::string verb = Upper(wall->value.substr(0, wall->value.find(' ')));
  if (verb == "ERASE") {
    // The verb matched, so the value has at least five characters and substr cannot throw.
    std::string rest = Trim(wall->value.substr(5));
    auto board = ftn::ParseMsgId(rest);
    if (!board) return NetSkip{"an erase naming no board ('" + Clean(rest, 100) + "')"};
    if (!ftn::SameSystem(board->address, id->address))
      return NetSkip{"an erase from " + ftn::FormatAddress(id->address, false) + " of a board from " +
                     ftn::FormatAddress(board->address, false) + " (only the board's own BBS erases it)"};
    return NetErase{*id, *board};
  }
  if (verb != "BOARD") return NetSkip{"an unknown TACKWALL kludge ('" + Clean(wall->value, 100) + "')"};

  const std::string* sender = h.Find(jam::field::kSenderName);
  NetBoard b;
  b.id = *id;
  b.written = h.date_written;
  b.owner = sender ? Trim(Clean(ToCp437(*sender, cs), kNameWidth)) : "";
  if (b.owner.empty()) return NetSkip{"no sender name"};
  b.bbs = Trim(Clean(ToCp437(origin->text, cs), kNetBbsMax));
  if (b.bbs.empty()) b.bbs = ftn::FormatAddress(id->address, false);
  while (!body.empty() && Trim(WithoutControls(ToCp437(body.back(), cs))).empty()) body.pop_back();
  if (body.empty()) return NetSkip{"a blank board"};
  // Rows past the seventh are dropped, and rows the message lacks stay empty.
  for (size_t i = 0; i < b.lines.size() && i < body.size(); ++i) b.lines[i] = Clean(ToCp437(body[i], cs), kLineWidth);
  return b;
}

}  // namespace tw
