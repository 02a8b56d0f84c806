// The telnet line (telnet:<k>) on a socket pair, and the connection the door
// makes itself (tcp:<host>:<port>) on loopback sockets.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "line_fixture.h"
#include "platform/files/files.h"
#include "platform/line/line.h"
#include "platform/line/telnet.h"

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

// Output queued behind a peer that reads nothing: the socket's buffer is
// full and the rest waits in the line, at least `at_least` bytes of it.
void FillOutput(Line& line, size_t at_least) {
  const std::string chunk(4096, 'o');
  while (line.QueuedOutput() < at_least) line.Send(chunk);
}

// Hands the peer, who reads meanwhile, everything queued.
void DrainTo(Line& line) {
  while (line.QueuedOutput() > 0) {
    pollfd p{line.WriteFd(), POLLOUT, 0};
    ASSERT_EQ(poll(&p, 1, kDeliverMs), 1);
    line.FlushOutput();
  }
}

// Commands that bring no byte for the caller, as fast as the socket takes
// them: no call decodes more than a few kilobytes of them, so the door is
// back between calls, and the key behind them still comes.
TEST_F(LineTelnet, ACommandFloodIsDecodedAFewKilobytesAtATime) {
  SocketPair sp;
  int big = 1 << 20;
  setsockopt(sp.peer(), SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  auto line = OpenPort(1, "telnet:" + std::to_string(sp.door())).line;
  ASSERT_EQ(PeerReads(sp.peer(), kOffers.size()), kOffers);
  std::string flood;
  for (int i = 0; i < 32 * 1024; ++i) flood += Bytes({kIac, kNop});
  PeerWrites(sp.peer(), flood + "k");
  ASSERT_TRUE(WaitReadable(sp.door()));
  int calls = 0;
  std::string got;
  while (got.empty() && calls < 1000) {
    ++calls;
    if (line->DataWaiting()) got += static_cast<char>(line->ReadByte());
    ASSERT_TRUE(line->Pending() || !got.empty() || WaitReadable(sp.door()));
  }
  EXPECT_EQ(got, "k");
  EXPECT_GE(calls, 16);  // 64 KiB in pieces of 4 KiB at most
  EXPECT_FALSE(line->DataWaiting());
}

// DO TIMING-MARK over and over from a peer that reads nothing: while one
// WONT TIMING-MARK waits to go out, it answers the requests after it, so
// the queue grows by one answer, not by one a request.
TEST_F(LineTelnet, TimingMarksFromAPeerThatReadsNothingQueueOneAnswer) {
  SocketPair sp;
  auto line = OpenPort(1, "telnet:" + std::to_string(sp.door())).line;
  FillOutput(*line, 1);
  const size_t queued = line->QueuedOutput();
  std::string marks;
  for (int i = 0; i < 2000; ++i) marks += Bytes({kIac, kDo, kTimingMark});
  PeerWrites(sp.peer(), marks + "k");
  EXPECT_EQ(LineReads(*line, 1), "k");
  EXPECT_EQ(line->QueuedOutput(), queued + 3);
  // The peer reads it all: the output, then the one answer, then nothing.
  const uint64_t total = line->OutputTaken() + line->QueuedOutput();
  std::string got;
  std::thread reader([&] { got = PeerReads(sp.peer(), total); });
  DrainTo(*line);
  reader.join();
  const std::string wont = Bytes({kIac, kWont, kTimingMark});
  ASSERT_EQ(got.size(), total);
  EXPECT_EQ(got.find(wont), total - 3);
  EXPECT_EQ(ReventsNow(sp.peer(), POLLIN), 0);
  // Once it has gone, the next request has an answer of its own.
  PeerWrites(sp.peer(), Bytes({kIac, kDo, kTimingMark, 'j'}));
  EXPECT_EQ(LineReads(*line, 1), "j");
  line->FlushOutput();
  EXPECT_EQ(PeerReads(sp.peer(), 3), wont);
}

// With the output held nothing is decoded, since the answers would only
// queue: the bytes wait in the kernel until the peer reads again.
TEST_F(LineTelnet, NothingIsDecodedWhileTheOutputIsHeld) {
  SocketPair sp;
  auto line = OpenPort(1, "telnet:" + std::to_string(sp.door())).line;
  FillOutput(*line, 32 * 1024);
  ASSERT_TRUE(line->OutputHeld());
  const size_t queued = line->QueuedOutput();
  PeerWrites(sp.peer(), Bytes({kIac, kWill, kTtype, 'x'}));
  ASSERT_TRUE(WaitReadable(sp.door()));
  EXPECT_FALSE(line->DataWaiting());
  EXPECT_EQ(line->ReadByte(), -1);
  line->FlushInput();
  EXPECT_EQ(line->QueuedOutput(), queued);
  int waiting = 0;
  ASSERT_EQ(ioctl(sp.door(), FIONREAD, &waiting), 0);
  EXPECT_EQ(waiting, 4);  // not even taken from the kernel
  // The peer reads: the key comes, and its negotiation is answered.
  const uint64_t total = line->OutputTaken() + queued;
  std::thread reader([&] { PeerReads(sp.peer(), total); });
  DrainTo(*line);
  reader.join();
  EXPECT_EQ(LineReads(*line, 1), "x");
  line->FlushOutput();
  EXPECT_EQ(PeerReads(sp.peer(), 3), Bytes({kIac, kDont, kTtype}));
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
