// The FTN conventions of echomail that a message of the door follows and
// that every message from the network is read by: addresses, the MSGID
// that names a message network-wide, the tear and origin lines that end
// its text, and kludge lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw::ftn {

// zone:net/node.point@domain; the point is 0 and the domain empty when not given.
struct Address {
  uint16_t zone = 0, net = 0, node = 0, point = 0;
  std::string domain;
};
// "21:1/100", "21:1/100.5", "21:1/100@fsxnet", "21:1/100.0@fsxnet": decimal
// numbers of 0 to 65535 (the zone from 1), a domain of letters, digits,
// '-' and '_' (at most 20). Anything else, blanks included, is none.
std::optional<Address> ParseAddress(std::string_view text);
// As above, the point only when not 0, the domain only when asked for and known.
std::string FormatAddress(const Address& a, bool with_domain);
// The same system: zone, net, node and point equal (domains may be left off).
bool SameSystem(const Address& a, const Address& b);

// A MSGID: the address of the system that wrote the message and a serial
// number, which that system never gives twice.
struct MsgId {
  Address address;
  uint32_t serial = 0;
  // The form two MSGIDs of one message share however they were written:
  // the address without its domain and eight lower-case hex digits.
  std::string Key() const;
};
// "21:1/100 1a2b3c4d" (one to eight hex digits, either case); blanks at the
// ends are no matter, anything else is none.
std::optional<MsgId> ParseMsgId(std::string_view text);
// The address as given (its domain too) and eight lower-case hex digits.
std::string FormatMsgId(const MsgId& id);
// The serial for a new message: the JAM date of now, or one past the last
// serial given when that is not below it (a clock put back, two messages
// in a second).
uint32_t NextSerial(uint32_t last, uint32_t now);

constexpr size_t kOriginLineMax = 79;
// " * Origin: <bbs> (<address>)", the BBS name cut so that the line is no
// longer than 79 characters.
std::string OriginLine(std::string_view bbs, const Address& a);
struct Origin {
  std::string text;  // as written, blanks at the ends removed
  Address address;
};
// A line " * Origin: text (address)"; none when the line is not one or its
// last parentheses hold no address.
std::optional<Origin> ParseOriginLine(std::string_view line);

// "--- <program>"; a tear line is "---" alone or followed by a blank.
std::string TearLine(std::string_view program);
bool IsTearLine(std::string_view line);

// A kludge "KEYWORD: value" (a leading ^A and blanks around either part
// removed): the keyword and the value; none when there is no colon.
struct Kludge {
  std::string keyword, value;
};
std::optional<Kludge> ParseKludge(std::string_view line);

}  // namespace tw::ftn
