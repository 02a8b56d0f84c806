// The wall's messages in the echo. A board saved on this BBS goes out as
// one echomail message, written as a BBS's own editor writes local mail
// that the tosser has not yet sent: from the board's owner to All, the
// board's first line as the subject, MSGID and PID, and as its text a CHRS
// kludge, the kludge that tells the walls what the message is, the seven
// lines, a tear line and an origin line; a sysop reading the echo sees the
// board as text. The walls' kludge is "TACKWALL: BOARD", or "TACKWALL:
// ERASE <MSGID of the board>" for the message its owner's erasing sends,
// which carries a REPLY to the board as well, so readers show it in the
// board's thread.
//
// Every message read back from the echo is hostile input: it becomes a
// network board, an erase, or a skip with the reason for the log.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "board/net_config.h"
#include "door/jam/base.h"
#include "door/jam/ftn.h"
#include "platform/machine/clock.h"

namespace tw {

inline constexpr char kNetKludge[] = "TACKWALL";
constexpr size_t kNetTextMax = 4096;  // a board message's text can need no more
constexpr size_t kNetSubjectMax = 71;

struct OutgoingMessage {
  jam::MessageHeader header;
  std::string text;
};

// A board being saved: its owner, its seven lines, when, and the serial of
// its MSGID (ftn::NextSerial).
struct NetPost {
  std::string owner;
  std::array<std::string, 7> lines;
  pf::Date date;
  pf::TimeOfDay time;
  uint32_t serial = 0;
};
OutgoingMessage ComposeBoardMessage(const NetConfig& c, const NetPost& post);

// A board's subject: its first line that is not blank, trimmed, at most 71
// characters.
std::string BoardSubject(const std::array<std::string, 7>& lines);

// An own board being erased: the MSGID it went out with and its subject.
struct NetErasePost {
  std::string owner;
  ftn::MsgId board;
  std::string board_subject;
  pf::Date date;
  pf::TimeOfDay time;
  uint32_t serial = 0;
};
OutgoingMessage ComposeEraseMessage(const NetConfig& c, const NetErasePost& post);

// A board from the network, as the viewer may show it: the owner and the
// BBS name without control characters, the owner at most 30 characters,
// the BBS name at most 40, the lines at most 50 each, seven of them.
struct NetBoard {
  ftn::MsgId id;
  std::string bbs;
  std::string owner;
  std::array<std::string, 7> lines;
  uint32_t written = 0;  // JAM date
};
// An erase honoured: `board` was posted from the system that erases it.
struct NetErase {
  ftn::MsgId id;
  ftn::MsgId board;
};
struct NetSkip {
  std::string reason;
};
using NetMessage = std::variant<NetBoard, NetErase, NetSkip>;

// Reads a message from the echo. Text in UTF-8 or Latin-1 (as its CHRS
// kludge says) becomes code page 437, characters it has not as '?'. Skipped:
// a message without the TACKWALL kludge, or with a MSGID, origin line or
// sender that cannot be read, an origin line naming another system than
// its MSGID, a text longer than a board's, a blank board, and an erase of a
// board from another system than the erase's.
NetMessage ParseNetMessage(const jam::Message& m);

}  // namespace tw
