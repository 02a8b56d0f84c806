// What the line tests share: waits that only give the kernel time to
// deliver, the peer's reads and writes, a socket pair, and TACKWALL_COM<n>
// set for one test.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/line/line.h"

namespace pf::line_test {

inline constexpr int kDeliverMs = 2000;

inline bool WaitReadable(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, kDeliverMs) > 0;
}

inline short ReventsNow(int fd, short events) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, 0) > 0 ? p.revents : 0;
}

// Reads n bytes the line sent to the peer.
inline std::string PeerReads(int fd, size_t n) {
  std::string got;
  char buf[4096];
  while (got.size() < n && WaitReadable(fd)) {
    ssize_t k = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (k <= 0) break;
    got.append(buf, static_cast<size_t>(k));
  }
  return got;
}

inline void PeerWrites(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

// Reads n bytes the peer sent, through ReadByte.
inline std::string LineReads(Line& line, size_t n) {
  std::string got;
  while (got.size() < n) {
    if (!line.Pending() && !WaitReadable(line.PollFd())) break;
    for (int b; got.size() < n && (b = line.ReadByte()) >= 0;) got += static_cast<char>(b);
  }
  return got;
}

struct SocketPair {
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
  ~SocketPair() {
    CloseDoorEnd();
    ClosePeer();
  }
  void ClosePeer() {
    if (fd[1] >= 0) close(fd[1]);
    fd[1] = -1;
  }
  void CloseDoorEnd() {
    if (fd[0] >= 0) close(fd[0]);
    fd[0] = -1;
  }
  int door() const { return fd[0]; }
  int peer() const { return fd[1]; }
  int fd[2] = {-1, -1};
};

// Sets TACKWALL_COM<port> for one test.
class LineOpen : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int port : ports_) unsetenv(("TACKWALL_COM" + std::to_string(port)).c_str());
  }
  LineOpenResult OpenPort(int port, const std::string& value, int handshake = 3) {
    ports_.push_back(port);
    setenv(("TACKWALL_COM" + std::to_string(port)).c_str(), value.c_str(), 1);
    return opener->Open({.port = port, .handshake = handshake});
  }
  std::unique_ptr<LineOpener> opener = MakeRealLineOpener();

 private:
  std::vector<int> ports_;
};

}  // namespace pf::line_test
