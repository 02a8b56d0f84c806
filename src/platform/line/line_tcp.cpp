// The connection a door makes itself: a BBS that listens on a (loopback)
// port for its door, and relays the caller's bytes through it.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/errno_cause.h"
#include "platform/files/files.h"
#include "platform/line/line_fd.h"

namespace pf {

namespace {

// How long one address may take to answer the connection.
constexpr int kConnectMs = 5000;

// The host and the port of "<host>:<port>", the host without the brackets
// of an IPv6 address.
bool SplitHostPort(const std::string& value, std::string& host, std::string& port) {
  const size_t colon = value.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == value.size()) return false;
  host = value.substr(0, colon);
  port = value.substr(colon + 1);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return false;  // an IPv6 address needs its brackets
  }
  return true;
}

// 0 once connected, else the errno of the failure.
int ConnectOne(int fd, const addrinfo& a) {
  if (connect(fd, a.ai_addr, a.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    const int n = poll(&p, 1, kConnectMs);
    if (n < 0 && errno == EINTR) continue;  // (a hang-up signal is seen once the line is open)
    if (n <= 0) return ETIMEDOUT;
    break;
  }
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

}  // namespace

int ConnectTcp(const std::string& host_port, const std::string& subject) {
  auto unavailable = [&](const std::string& detail, const std::string& cause) {
    throw DosError(dos::kDeviceUnavailable, detail, 0, subject, cause);
  };
  std::string host, port;
  if (!SplitHostPort(host_port, host, port))
    unavailable("bad address \"" + host_port + "\" (want host:port)", "no host:port");
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    std::string said = gai_strerror(rc);
    if (!said.empty() && said[0] >= 'A' && said[0] <= 'Z') said[0] = static_cast<char>(said[0] - 'A' + 'a');
    unavailable(host_port + ": " + gai_strerror(rc), said);
  }
  int err = ENOENT;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      err = errno;
      continue;
    }
    err = ConnectOne(fd, *a);
    if (err == 0) {
      freeaddrinfo(found);
      return fd;
    }
    close(fd);
  }
  freeaddrinfo(found);
  unavailable(
      host_port + ": " + std::strerror(err),
      err == ETIMEDOUT ? "no answer within " + std::to_string(kConnectMs / 1000) + " seconds" : ErrnoCause(err));
  return -1;
}

}  // namespace pf
