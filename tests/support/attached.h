// A sysop console attached to a door's attach server through a socket pair:
// what it sends, now or scripted against the fake clock, and what it gets.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "attach/attach_server.h"
#include "attach/attach_wire.h"
#include "platform/console/screen.h"
#include "platform/machine/fake_clock.h"

namespace tw::test {

class AttachedEnd {
 public:
  // The server adopts the other end at once.
  explicit AttachedEnd(pf::AttachServer& server);
  ~AttachedEnd();
  AttachedEnd(const AttachedEnd&) = delete;
  AttachedEnd& operator=(const AttachedEnd&) = delete;

  void Send(pf::wire::Type type, std::string_view payload);
  void Hello(char mode = pf::wire::kAttach, int rows = 25, int cols = 80, uint8_t version = pf::wire::kFirstVersion);
  void Key(int code);
  void Close();  // the console goes away

  // Takes what has arrived (never waits); false once the door has closed
  // the connection.
  bool Read();
  // Waits (at most ms) until something more has come or the door has
  // closed the connection; false when nothing came in that time.
  bool Await(int ms);
  const std::vector<pf::wire::Message>& Received() const { return received_; }
  // The payloads of every message of a type, in order.
  std::vector<std::string> All(pf::wire::Type type) const;
  // The screen as the latest screen message showed it.
  const pf::LocalScreen& Screen() const { return screen_; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool open_ = true;
  pf::wire::Reader reader_;
  std::vector<pf::wire::Message> received_;
  pf::LocalScreen screen_;
};

// What an attached console sends, each item `Wait` after the one before it
// (the first, and the first after the script ran out, from then on). A wait of the door that watches wake_fd (the
// server's) ends when an item goes out, as a real one would; the console
// reads what the door sends whenever the clock looks at it.
class AttachScript {
 public:
  AttachScript(pf::FakeClock& clock, AttachedEnd& end, int wake_fd);
  ~AttachScript();
  AttachScript(const AttachScript&) = delete;
  AttachScript& operator=(const AttachScript&) = delete;

  AttachScript& Wait(int seconds);
  AttachScript& Hello();
  AttachScript& Press(int code);
  AttachScript& Type(std::string_view text);  // each character a key
  AttachScript& Close();
  bool Done() const { return items_.empty(); }

 private:
  int64_t DueInMs();
  void Catch();
  struct Item {
    int64_t at;
    std::function<void()> act;
  };
  pf::FakeClock& clock_;
  AttachedEnd& end_;
  int wake_fd_;
  int64_t next_at_;
  std::deque<Item> items_;
};

}  // namespace tw::test
