// The telnet line (telnet:<k>) on a socket pair, and the connection the door
// makes itself (tcp:<host>:<port>) on loopback sockets.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "line_fixture.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/node_facts.h"
#include "platform/telnet.h"

namespace pf {
namespace {

using namespace line_test;
using namespace telnet;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

const std::string kOffers = Bytes({kIac, kWill, kEcho, kIac, kWill, kSuppressGoAhead});
constexpr int kTtype = 24, kNaws = 31;

using LineTelnet = LineOpen;

TEST_F(LineTelnet, OffersCharacterModeAtOnceAndDoublesIacOnTheWayOut) {
  SocketPair sp;
  auto line = OpenPort(1, "telnet:" + std::to_string(sp.door())).line;
  EXPECT_EQ(PeerReads(sp.peer(), kOffers.size()), kOffers);
  line->Send(
      "a\xff"
      "b\r\n");
  EXPECT_EQ(PeerReads(sp.peer(), 6),
            "a\xff\xff"
            "b\r\n");
  EXPECT_EQ(line->Descriptors(), (std::vector<int>{sp.door(), sp.door()}));
  EXPECT_EQ(line->PollFd(), sp.door());
  // What tackwall --nodes calls the line: telnet, where the same socket
  // plain is a socket.
  EXPECT_EQ(LineKind(*line), "telnet");
  EXPECT_EQ(LineKind(*OpenPort(2, "fd:" + std::to_string(sp.door())).line), "socket");
}

TEST_F(LineTelnet, OnlyTheCallersBytesComeInAndTheNegotiationIsAnswered) {
  SocketPair sp;
  auto line = OpenPort(1, "telnet:" + std::to_string(sp.door())).line;
  ASSERT_EQ(PeerReads(sp.peer(), kOffers.size()), kOffers);
  PeerWrites(sp.peer(), Bytes({kIac,  kDo,   kEcho, kIac, kDo,  kSuppressGoAhead,
                               kIac,  kWill, kNaws, 'h',  kIac, kSb,
                               kNaws, 0,     80,    0,    25,   kIac,
                               kSe,   'i',   '\r',  0,    kIac, kIac,
                               '\r',  '\n'}));
  EXPECT_EQ(LineReads(*line, 5), "hi\r\xff\r");
  EXPECT_FALSE(line->DataWaiting());
  line->FlushOutput();  // (answers to input are sent with the next output, or before the door waits)
  EXPECT_EQ(PeerReads(sp.peer(), 3), Bytes({kIac, kDont, kNaws}));
}

// Negotiation alone is no input: nothing waits once it is answered, so the
// door goes back to sleep on the descriptor instead of spinning.
TEST_F(LineTelnet, NegotiationAloneLeavesNothingWaiting) {
  SocketPair sp;
  auto line = OpenPort(1, "telnet:" + std::to_string(sp.door())).line;
  PeerWrites(sp.peer(), Bytes({kIac, kDo, kEcho, kIac, kWill, kTtype, kIac}));
  ASSERT_TRUE(WaitReadable(sp.door()));
  EXPECT_FALSE(line->DataWaiting());
  EXPECT_FALSE(line->Pending());
  EXPECT_EQ(line->ReadByte(), -1);
  EXPECT_EQ(line->PollFd(), sp.door());
  PeerWrites(sp.peer(), Bytes({kNop, 'k'}));  // the command the last IAC began, then a key
  EXPECT_EQ(LineReads(*line, 1), "k");
}

// The re-initialisation of an idle line closes it and opens it again: the
// caller's connection stays, the offers are not made again, and what was
// agreed still holds.
TEST_F(LineTelnet, ReopeningKeepsTheConnectionAndWhatWasAgreed) {
  SocketPair sp;
  auto line = OpenPort(1, "telnet:" + std::to_string(sp.door())).line;
  ASSERT_EQ(PeerReads(sp.peer(), kOffers.size()), kOffers);
  PeerWrites(sp.peer(), Bytes({kIac, kDo, kEcho}));
  ASSERT_TRUE(WaitReadable(sp.door()));
  EXPECT_FALSE(line->DataWaiting());
  line->Close();
  EXPECT_NE(fcntl(sp.door(), F_GETFD), -1);

  line = opener->Open({.port = 1}).line;
  line->Send("back");
  // A second DO ECHO asks for what is on: no answer, only the text.
  PeerWrites(sp.peer(), Bytes({kIac, kDo, kEcho, 'x'}));
  EXPECT_EQ(LineReads(*line, 1), "x");
  line->Send("!");
  EXPECT_EQ(PeerReads(sp.peer(), 5), "back!");
}

TEST_F(LineTelnet, FlushInputDropsKeysButAnswersTheNegotiationAmongThem) {
  SocketPair sp;
  auto line = OpenPort(1, "telnet:" + std::to_string(sp.door())).line;
  ASSERT_EQ(PeerReads(sp.peer(), kOffers.size()), kOffers);
  PeerWrites(sp.peer(), Bytes({'a', 'b', kIac, kWill, kTtype, 'c'}));
  ASSERT_TRUE(WaitReadable(sp.door()));
  line->FlushInput();
  EXPECT_FALSE(line->DataWaiting());
  line->FlushOutput();
  EXPECT_EQ(PeerReads(sp.peer(), 3), Bytes({kIac, kDont, kTtype}));
  PeerWrites(sp.peer(), "d");
  EXPECT_EQ(LineReads(*line, 1), "d");
}

TEST_F(LineTelnet, ThePeerGoneIsCarrierLossAndItsLastKeysStayReadable) {
  SocketPair sp;
  auto line = OpenPort(1, "telnet:" + std::to_string(sp.door())).line;
  PeerWrites(sp.peer(), Bytes({'b', 'y', kIac, kDont, kEcho, 'e'}));
  sp.ClosePeer();
  ASSERT_TRUE(WaitReadable(sp.door()));
  EXPECT_FALSE(line->DataWaiting());
  EXPECT_TRUE(line->CarrierEvent());
  std::string got;
  for (int b; (b = line->ReadByte()) >= 0;) got += static_cast<char>(b);
  EXPECT_EQ(got, "bye");
  EXPECT_TRUE(line->CarrierLost());
  line->Send("nobody");  // and no SIGPIPE
}

TEST_F(LineTelnet, ABadOrClosedDescriptorIsDeviceUnavailable) {
  for (const char* value : {"telnet:", "telnet:x", "telnet:-1", "telnet:3x", "telnet:987"}) {
    SCOPED_TRACE(value);
    try {
      OpenPort(1, value);
      ADD_FAILURE() << "opened";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), dos::kDeviceUnavailable);
    }
  }
}

// A listening loopback socket, as a BBS that waits for its door to connect.
struct Listener {
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd, 4), 0);
    socklen_t len = sizeof a;
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    port = ntohs(a.sin_port);
  }
  ~Listener() {
    if (fd >= 0) close(fd);
  }
  int Accept() const {
    if (!WaitReadable(fd)) return -1;
    return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
  int fd = -1;
  int port = 0;
};

using LineTcp = LineOpen;

TEST_F(LineTcp, TheDoorConnectsAndBytesGoBothWaysUnchanged) {
  Listener bbs;
  auto line = OpenPort(1, "tcp:127.0.0.1:" + std::to_string(bbs.port)).line;
  const int peer = bbs.Accept();
  ASSERT_GE(peer, 0);
  const std::string awkward = Bytes({0, 0xff, '\r', 0, '\r', '\n', 0x1b, '[', 'A', 0x7f, 0xfb, 0x01});
  line->Send(awkward);
  EXPECT_EQ(PeerReads(peer, awkward.size()), awkward);
  PeerWrites(peer, awkward);
  EXPECT_EQ(LineReads(*line, awkward.size()), awkward);
  const std::vector<int> fds = line->Descriptors();
  ASSERT_EQ(fds.size(), 2u);
  EXPECT_EQ(fds[0], fds[1]);
  EXPECT_EQ(fds[0], line->PollFd());

  // Closed and opened again: the same connection, no second one made.
  line->Close();
  line = opener->Open({.port = 1}).line;
  EXPECT_EQ(line->Descriptors(), fds);
  EXPECT_FALSE(line->CarrierLost());
  line->Send("again");
  EXPECT_EQ(PeerReads(peer, 5), "again");
  pollfd p{bbs.fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "a second connection";

  close(peer);
  ASSERT_TRUE(WaitReadable(fds[0]));
  EXPECT_TRUE(line->CarrierLost());
}

TEST_F(LineTcp, ANameAndAnIpv6AddressAreConnectedToo) {
  Listener bbs;
  auto line = OpenPort(1, "tcp:localhost:" + std::to_string(bbs.port)).line;
  const int peer = bbs.Accept();
  ASSERT_GE(peer, 0);
  close(peer);

  const int v6 = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  if (v6 < 0 || bind(v6, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(v6, 1) != 0) {
    if (v6 >= 0) close(v6);
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  socklen_t len = sizeof a;
  ASSERT_EQ(getsockname(v6, reinterpret_cast<sockaddr*>(&a), &len), 0);
  auto six = OpenPort(2, "tcp:[::1]:" + std::to_string(ntohs(a.sin6_port))).line;
  EXPECT_TRUE(WaitReadable(v6));
  close(v6);
}

TEST_F(LineTcp, ARefusedConnectionOrABadAddressIsDeviceUnavailable) {
  int refused_port;
  {
    Listener gone;  // a port just given up: nobody listens there
    refused_port = gone.port;
  }
  int port = 3;
  for (std::string value :
       {"tcp:127.0.0.1:" + std::to_string(refused_port), std::string("tcp:"), std::string("tcp:127.0.0.1"),
        std::string("tcp:127.0.0.1:"), std::string("tcp::80"), std::string("tcp:::1:80"), std::string("tcp:[::1]"),
        std::string("tcp:[]:80"), std::string("tcp:127.0.0.1:no-such-service")}) {
    SCOPED_TRACE(value);
    try {
      OpenPort(port, value);
      ADD_FAILURE() << "opened";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), dos::kDeviceUnavailable);
      EXPECT_EQ(e.subject(), "TACKWALL_COM" + std::to_string(port) + "=" + value);
    }
    ++port;
  }
}

}  // namespace
}  // namespace pf
