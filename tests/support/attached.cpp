/*
 * Plays the console's side of an attach connection inside the test's own process. Outgoing
 * messages are framed and written at once; arriving bytes go through a reader that yields whole
 * messages, which update a local copy of the screen and are then kept in order of arrival. The
 * script queues timed actions and registers as a wake source of the fake clock: whenever the clock
 * asks when the next one is due, it drains the socket and runs what has come due.
 */
#include "support/attached.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/console/console.h"

namespace tw::test {

AttachedEnd::AttachedEnd(pf::AttachServer& server) {
  int sv[2];
  // On failure fd_ stays -1, and Send, Read and Await then leave the socket alone.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
  fd_ = sv[0];
  server.Adopt(sv[1]);
}

AttachedEnd::~AttachedEnd() { Close(); }

void AttachedEnd::Send(pf::wire::Type type, std::string_view payload) {
  std::string bytes;
  pf::wire::Append(bytes, type, payload);
  if (fd_ < 0) return;
  // Without MSG_NOSIGNAL, a send after the server closed its end would raise SIGPIPE and end the
  // test process.
  [[maybe_unused]] ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void AttachedEnd::Hello(char mode, int rows, int cols, uint8_t version) {
  Send(pf::wire::Type::kHello, pf::wire::EncodeHello({.version = version, .mode = mode, .rows = rows, .cols = cols}));
}

void AttachedEnd::Key(int code) { Send(pf::wire::Type::kKey, pf::KeyString(code)); }

void AttachedEnd::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool AttachedEnd::Read() {
  char buf[65536];
  while (open_ && fd_ >= 0) {
    const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      open_ = false;
      break;
    }
    reader_.Push(std::string_view(buf, static_cast<size_t>(n)));
    // One recv may bring several messages or only part of one, so the reader is emptied after each
    // push.
    while (auto m = reader_.Next()) {
      if (m->type == pf::wire::Type::kScreen) pf::wire::DecodeScreen(m->payload, screen_);
      if (m->type == pf::wire::Type::kChanges) pf::wire::DecodeChanges(m->payload, screen_);
      int first = 0, count = 0;
      if (m->type == pf::wire::Type::kStatusRows && pf::wire::DecodeStatusRows(m->payload, first, count))
        screen_.SetStatusRows(first, count);
      // The move comes last because the decoders above still read the payload.
      received_.push_back(std::move(*m));
    }
  }
  return open_;
}

bool AttachedEnd::Await(int ms) {
  pollfd p{fd_, POLLIN, 0};
  return open_ && fd_ >= 0 && poll(&p, 1, ms) > 0;
}

std::vector<std::string> AttachedEnd::All(pf::wire::Type type) const {
  std::vector<std::string> out;
  for (const auto& m : received_)
    if (m.type == type) out.push_back(m.payload);
  return out;
}

AttachScript::AttachScript(pf::FakeClock& clock, AttachedEnd& end, int wake_fd)
    : clock_(clock), end_(end), wake_fd_(wake_fd), next_at_(clock.MonotonicMs()) {
  clock_.AddWakeSource(wake_fd_, [this] { return DueInMs(); });
}

// The callback holds this, so it must not outlive the script.
AttachScript::~AttachScript() { clock_.RemoveWakeSource(wake_fd_); }

void AttachScript::Catch() {
  // A script taken up again after it ran out goes on from now.
  if (items_.empty()) next_at_ = std::max(next_at_, clock_.MonotonicMs());
}

AttachScript& AttachScript::Wait(int seconds) {
  Catch();
  // With the clock at 1000, Wait(2).Press(a).Wait(3).Press(b) sets the two keys at 3000 and 6000.
  next_at_ += static_cast<int64_t>(seconds) * 1000;
  return *this;
}

AttachScript& AttachScript::Hello() {
  Catch();
  items_.push_back({next_at_, [this] { end_.Hello(); }});
  return *this;
}

AttachScript& AttachScript::Press(int code) {
  Catch();
  items_.push_back({next_at_, [this, code] { end_.Key(code); }});
  return *this;
}

AttachScript& AttachScript::Type(std::string_view text) {
  for (char c : text) Press(static_cast<unsigned char>(c));
  return *this;
}

AttachScript& AttachScript::Close() {
  Catch();
  items_.push_back({next_at_, [this] { end_.Close(); }});
  return *this;
}

int64_t AttachScript::DueInMs() {
  end_.Read();
  const int64_t now = clock_.MonotonicMs();
  bool sent = false;
  while (!items_.empty() && items_.front().at <= now) {
    items_.front().act();
    items_.pop_front();
    sent = true;
  }
  // What went out has left the queue, so 0 reports it as due now and ends the wait; -1 below means
  // nothing is left to wait for.
  if (sent) return 0;
  return items_.empty() ? -1 : items_.front().at - now;
}

}  // namespace tw::test
