// What a door and an attached sysop console (tackwall --attach, --nodes) say
// to each other on the node's socket: framed messages, each a type byte, a
// two-byte length (high byte first) and that many bytes. Pure: bytes in,
// messages out; no descriptor, no clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/screen.h"
#include "platform/machine/node_facts.h"

namespace pf::wire {

enum class Type : char {
  // Console to door.
  kHello = 'H',   // version, mode (kAttach or kQuery), terminal rows and columns
  kKey = 'K',     // one DOS key string (1 or 2 bytes)
  kInput = 'I',   // bytes typed into the shell
  kWindow = 'W',  // the terminal's new size: rows and columns
  // Door to console.
  kScreen = 'S',      // the whole local screen: 4000 bytes of cells, cursor row, column, visibility
  kFacts = 'F',       // what --nodes shows, as name=value lines
  kRefused = 'R',     // why the door will not serve this console; the door closes after it
  kShellBegin = 'B',  // the sysop's shell runs on this console from now on
  kOutput = 'O',      // bytes the shell wrote
  kShellEnd = 'E',    // the shell has ended: the console shows the screen again
  kStatusRows = 'L',  // the rows the door keeps for its status rows: the first, how many (a byte each)
  kChanges = 'D',     // the cells changed since the screen sent before, with the cursor (EncodeChanges)
};

// What a console says it speaks, in its hello. A console of version 1 (and
// a hello built without a version) is sent every message above but
// kStatusRows, and keeps the status rows a screen has until told (the last
// two, where every door has had them). From version 2 on a console is told
// the door's status rows before the screen they belong to, whenever they
// differ from what it has. From version 3 on a console that has a screen is
// sent the cells that changed since (kChanges) in place of the whole screen,
// which it is sent when it attaches and after it fell behind.
constexpr uint8_t kFirstVersion = 1;
constexpr uint8_t kStatusRowsVersion = 2;
constexpr uint8_t kChangesVersion = 3;
// What tackwall --attach says it speaks.
constexpr uint8_t kVersion = kChangesVersion;
constexpr char kAttach = 'A', kQuery = 'Q';
// No message is longer: a longer length is a broken peer.
constexpr size_t kMaxPayload = 8192;
constexpr size_t kScreenPayload = 4000 + 3;

struct Message {
  Type type;
  std::string payload;
};

// Appends one message to out.
void Append(std::string& out, Type type, std::string_view payload);

// Gathers received bytes and hands out whole messages. Every header is
// checked as soon as it has arrived, so a peer that sends what is no
// message is found out before its bytes pile up; a reader that takes every
// whole message after each push holds less than one message and one push.
class Reader {
 public:
  // False once the peer has sent what is no message (an unknown type or a
  // length beyond kMaxPayload): the connection is to be closed.
  bool Push(std::string_view bytes);
  std::optional<Message> Next();
  bool Broken() const { return broken_; }
  size_t Held() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  size_t start_ = 0;    // where the next message begins
  size_t checked_ = 0;  // where the next header not yet checked begins
  bool broken_ = false;
};

struct Hello {
  uint8_t version = kFirstVersion;
  char mode = kAttach;
  int rows = 25, cols = 80;
};
std::string EncodeHello(const Hello& h);
std::optional<Hello> DecodeHello(std::string_view payload);

std::string EncodeSize(int rows, int cols);
bool DecodeSize(std::string_view payload, int& rows, int& cols);

// The screen's cells, cursor and its visibility.
std::string EncodeScreen(const LocalScreen& screen);
// The same into out, whose room is used again: no allocation once it has
// held a screen.
void EncodeScreenInto(const LocalScreen& screen, std::string& out);
// Onto a screen copy: every cell, the cursor and its visibility.
bool DecodeScreen(std::string_view payload, LocalScreen& screen);

// What changed from the screen payload before to after (both as
// EncodeScreen gives them): the cursor's row, column and visibility, then
// runs of changed cells, each its row, first column and count of cells (a
// byte each) and those cells, character and attribute. A run stays within
// its row; two runs one unchanged cell apart are one run.
std::string EncodeChanges(std::string_view before, std::string_view after);
// Onto the screen the changes were made against: false, with the screen
// left as it was, for what is no list of changes (a run off the screen or
// cut short).
bool DecodeChanges(std::string_view payload, LocalScreen& screen);

// The status rows' first row and count.
std::string EncodeStatusRows(int first, int count);
bool DecodeStatusRows(std::string_view payload, int& first, int& count);

// A key as the door's own console gives it: one character, or a zero byte
// and a scan code.
bool ValidKey(std::string_view key);

}  // namespace pf::wire

namespace pf {

// What --nodes is told (the facts message), as name=value lines.
std::string EncodeFacts(const NodeFacts& facts);
std::optional<NodeFacts> DecodeFacts(std::string_view text);

}  // namespace pf
