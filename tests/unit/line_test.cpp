// The caller's line on real kernel objects: a pty, a socket pair, pipes and
// standard I/O. Polls with a timeout only give the kernel time to deliver.
#include "platform/line/line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "line_fixture.h"
#include "platform/files/files.h"
#include "platform/line/inherited_fds.h"
#include "platform/line/line_fd.h"
#include "platform/machine/machine.h"
#include "platform/machine/real_clock.h"
#include "support/child_check.h"

namespace pf {
namespace {

using namespace std::string_literals;
using namespace line_test;

// Every byte value that a cooked tty would eat or change: NUL, 0xFF, CR
// alone and before LF, LF, the signal, editing and literal-next characters,
// ESC, DEL, bytes above 127. (XON and XOFF belong to the handshake.)
const std::string kAwkward{'\0',   '\xff', '\r',   'A',    '\r',   '\n',   '\n',   '\x03', '\x1a',
                           '\x1c', '\x04', '\x08', '\x16', '\x0f', '\x12', '\x15', '\x17', '\x1b',
                           '[',    '2',    'J',    '\x7f', '\x80', '\xe9', 'z'};

// A pty pair; the slave is the caller's end as the door sees it.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = ptsname(master);
  }
  ~Pty() { CloseMaster(); }
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
  int master = -1;
  std::string slave;
};

// Port 0 without /FD and without TACKWALL_COM0: no line.
TEST(LineNull, SendsNothingAndNeverLosesTheCarrier) {
  unsetenv("TACKWALL_COM0");
  auto opener = MakeRealLineOpener();
  LineOpenResult r = opener->Open({.port = 0});
  Line& line = *r.line;
  line.Send("hello");
  EXPECT_FALSE(line.DataWaiting());
  EXPECT_EQ(line.ReadByte(), -1);
  EXPECT_FALSE(line.CarrierLost());
  EXPECT_FALSE(line.CarrierEvent());
  EXPECT_FALSE(line.Pending());
  EXPECT_EQ(line.PollFd(), -1);
  EXPECT_EQ(r.fossil_status, 0);
  line.Close();
}

// The pty: a serial port as a BBS on Linux gives it.
using LinePty = LineOpen;

TEST_F(LinePty, BytesBothWaysUnchangedAndNothingEchoed) {
  Pty pty;
  auto line = OpenPort(1, pty.slave).line;
  line->Send(kAwkward);
  EXPECT_EQ(PeerReads(pty.master, kAwkward.size()), kAwkward);
  EXPECT_EQ(ReventsNow(pty.master, POLLIN), 0);

  PeerWrites(pty.master, kAwkward);
  EXPECT_EQ(LineReads(*line, kAwkward.size()), kAwkward);
  EXPECT_FALSE(line->DataWaiting());
  EXPECT_EQ(ReventsNow(pty.master, POLLIN), 0) << "the tty echoed the caller's bytes";
  EXPECT_FALSE(line->CarrierLost());
  EXPECT_FALSE(line->CarrierEvent());
}

TEST_F(LinePty, RawWhileOpenAndGivenBackWithoutHupcl) {
  // Flow control only where there are modem lines (a real serial port,
  // played here by a pty with a probe that says so): to a pty's caller
  // Ctrl-S and Ctrl-Q are keys.
  struct Case {
    int handshake;
    bool modem_lines;
    tcflag_t iflow, cflow, clocal;
  };
  for (Case c : {Case{3, false, 0, 0, CLOCAL}, Case{0, false, 0, 0, CLOCAL}, Case{3, true, IXON | IXOFF, CRTSCTS, 0},
                 Case{1, true, IXON | IXOFF, 0, 0}, Case{0, true, 0, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.handshake) + (c.modem_lines ? " with modem lines" : ""));
    Pty pty;
    int probe = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(probe, &before), 0);
    before.c_cflag |= HUPCL;
    ASSERT_EQ(tcsetattr(probe, TCSANOW, &before), 0);

    std::unique_ptr<Line> line;
    if (c.modem_lines) {
      DescriptorLineSetup setup;
      setup.read_fd = setup.write_fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      setup.owns_fds = setup.take_tty = true;
      setup.handshake = c.handshake;
      setup.probe = [](int) { return ModemState::kCarrier; };
      line = MakeDescriptorLine(std::move(setup));
    } else {
      line = OpenPort(1, pty.slave, c.handshake).line;
    }
    termios t{};
    ASSERT_EQ(tcgetattr(probe, &t), 0);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | HUPCL), CS8);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), CREAD | c.clocal);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), c.iflow);
    EXPECT_EQ(t.c_cflag & CRTSCTS, c.cflow);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);

    line->Close();
    ASSERT_EQ(tcgetattr(probe, &t), 0);
    EXPECT_EQ(t.c_lflag, before.c_lflag);
    EXPECT_EQ(t.c_oflag, before.c_oflag);
    EXPECT_EQ(t.c_iflag, before.c_iflag);
    EXPECT_EQ(t.c_cflag, before.c_cflag & ~HUPCL);
    close(probe);
  }
}

TEST_F(LinePty, MasterClosedIsCarrierLossWithinOneCall) {
  Pty pty;
  auto line = OpenPort(1, pty.slave).line;
  EXPECT_FALSE(line->DataWaiting());
  pty.CloseMaster();

  EXPECT_FALSE(line->DataWaiting());
  EXPECT_TRUE(line->CarrierEvent());
  EXPECT_TRUE(line->CarrierLost());
  EXPECT_EQ(line->PollFd(), -1);
  line->ClearCarrierEvent();
  line->Send("after");  // returns at once, and says why
  EXPECT_TRUE(line->CarrierEvent());
}

// Keys wait unread behind output the caller did not take; the caller then
// takes it all: the wait that sends it ends at once, to answer the keys,
// rather than sleeping until its deadline.
TEST_F(LinePty, AWaitEndsOnceTheHeldOutputGoesAndKeysWait) {
  Pty pty;
  RealClock clock;
  Machine m;
  m.clock = &clock;
  m.line = OpenPort(1, pty.slave).line;
  const std::string chunk(1024, 'o');
  while (m.line->QueuedOutput() == 0) m.line->Send(chunk);  // the pty's buffer is full
  m.line->Send(std::string(20 * 1024, 'o'));
  ASSERT_TRUE(m.line->OutputHeld());
  PeerWrites(pty.master, std::string(3000, 'k'));
  ASSERT_TRUE(WaitReadable(m.line->PollFd()));
  ASSERT_TRUE(m.line->DataWaiting());  // 3000 keys read in, more than the line reads again at
  ASSERT_EQ(m.line->PollFd(), -1);
  // The caller reads everything the pty holds: most of the queue now fits.
  fcntl(pty.master, F_SETFL, O_NONBLOCK);
  char buf[65536];
  while (read(pty.master, buf, sizeof buf) > 0) {
  }
  const int64_t before = clock.MonotonicMs();
  m.WaitForInput(5000);
  EXPECT_LT(clock.MonotonicMs() - before, 1000);
  EXPECT_FALSE(m.line->OutputHeld());
  EXPECT_TRUE(m.line->Pending());
}

TEST_F(LinePty, SendFindsTheHangUp) {
  Pty pty;
  auto line = OpenPort(1, pty.slave).line;
  pty.CloseMaster();
  line->Send("x");
  EXPECT_TRUE(line->CarrierEvent());
}

TEST_F(LinePty, ReopeningNeverHangsUpTheCaller) {
  Pty pty;
  auto line = OpenPort(1, pty.slave).line;
  line->Close();
  // The caller's side must not see the slave go away while the door waits
  // to open the port again.
  EXPECT_EQ(ReventsNow(pty.master, POLLIN) & (POLLHUP | POLLERR), 0);
  line = opener->Open({.port = 1}).line;
  EXPECT_FALSE(line->CarrierLost());
  line->Send("again");
  EXPECT_EQ(PeerReads(pty.master, 5), "again");
  PeerWrites(pty.master, "\r");
  EXPECT_EQ(LineReads(*line, 1), "\r");
}

// A socket handed over by descriptor.
using LineSocket = LineOpen;

TEST_F(LineSocket, BytesBothWaysUnchanged) {
  SocketPair sp;
  LineOpenResult r = OpenPort(2, "fd:" + std::to_string(sp.door()));
  EXPECT_EQ(r.line->PollFd(), sp.door());
  r.line->Send(kAwkward);
  EXPECT_EQ(PeerReads(sp.peer(), kAwkward.size()), kAwkward);
  EXPECT_EQ(ReventsNow(sp.peer(), POLLIN), 0);
  PeerWrites(sp.peer(), kAwkward);
  EXPECT_EQ(LineReads(*r.line, kAwkward.size()), kAwkward);
}

TEST_F(LineSocket, PeerGoneIsCarrierLossAndEarlierBytesStayReadable) {
  SocketPair sp;
  auto line = OpenPort(2, "fd:" + std::to_string(sp.door())).line;
  std::string last_words(3000, 'x');  // more than one read takes
  last_words.back() = '!';
  PeerWrites(sp.peer(), last_words);
  sp.ClosePeer();
  ASSERT_TRUE(WaitReadable(sp.door()));

  EXPECT_FALSE(line->DataWaiting());
  EXPECT_TRUE(line->CarrierEvent());
  EXPECT_EQ(line->PollFd(), -1);
  std::string got;
  for (int b; (b = line->ReadByte()) >= 0;) got += static_cast<char>(b);
  EXPECT_TRUE(got == last_words) << got.size() << " bytes";
  EXPECT_TRUE(line->CarrierLost());
}

TEST_F(LineSocket, SendToAGonePeerStopsWithoutSigpipe) {
  SocketPair sp;
  auto line = OpenPort(2, "fd:" + std::to_string(sp.door())).line;
  sp.ClosePeer();
  line->Send("anyone there?");
  EXPECT_TRUE(line->CarrierEvent());
  line->ClearCarrierEvent();
  line->Send("still?");
  EXPECT_TRUE(line->CarrierEvent());
}

void SocketSigpipeChild() {
  std::signal(SIGPIPE, SIG_DFL);
  SocketPair sp;
  DescriptorLineSetup setup;
  setup.read_fd = setup.write_fd = sp.door();
  auto line = MakeDescriptorLine(std::move(setup));
  sp.ClosePeer();
  line->Send("x");
  std::_Exit(line->CarrierEvent() ? 0 : 1);
}

TEST(LineSocketDeathTest, SendNeedsNoSignalSetUp) {
  EXPECT_EXIT(SocketSigpipeChild(), ::testing::ExitedWithCode(0), "");
}

TEST_F(LineSocket, SendNeverBlocksAndWhatIsQueuedArrivesWhole) {
  SocketPair sp;
  int small = 4096;
  setsockopt(sp.door(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::string big(1 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  auto line = OpenPort(2, "fd:" + std::to_string(sp.door())).line;
  line->Send(big);  // nobody reads yet: it returns with most of it queued
  EXPECT_GT(line->QueuedOutput(), big.size() / 2);
  EXPECT_TRUE(line->OutputHeld());
  EXPECT_EQ(line->WriteFd(), sp.door());
  std::string got;
  std::thread reader([&] { got = PeerReads(sp.peer(), big.size()); });
  while (line->QueuedOutput() > 0) {
    pollfd p{line->WriteFd(), POLLOUT, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    line->FlushOutput();
  }
  reader.join();
  EXPECT_TRUE(got == big) << got.size() << " of " << big.size() << " bytes";
  EXPECT_EQ(line->OutputTaken(), big.size());
  EXPECT_FALSE(line->OutputHeld());
  EXPECT_EQ(line->WriteFd(), -1);
  EXPECT_FALSE(line->CarrierEvent());
}

// A clock whose waits return at once, noting what they watched.
class WatchingClock final : public Clock {
 public:
  TimeOfDay Time() override { return real_.Time(); }
  Date Today() override { return real_.Today(); }
  int MillisIntoSecond() override { return real_.MillisIntoSecond(); }
  int64_t MonotonicMs() override { return real_.MonotonicMs(); }
  using Clock::Block;
  bool Block(int, std::span<const int> fds, std::span<const int> write_fds) override {
    reads.assign(fds.begin(), fds.end());
    writes.assign(write_fds.begin(), write_fds.end());
    return true;
  }
  std::vector<int> reads, writes;

 private:
  RealClock real_;
};

// A caller who reads nothing and keeps typing: the keys wait behind the
// held output and wake no wait (which would then end as soon as it began,
// pass after pass); room to write does, and then the keys count again.
TEST_F(LineSocket, KeysBehindHeldOutputWakeNoWait) {
  SocketPair sp;
  WatchingClock clock;
  Machine m;
  m.clock = &clock;
  m.line = OpenPort(2, "fd:" + std::to_string(sp.door())).line;
  while (!m.line->OutputHeld()) m.line->Send(std::string(4096, 'o'));
  PeerWrites(sp.peer(), "abc");
  ASSERT_TRUE(WaitReadable(sp.door()));
  m.WaitForInput(1000);
  EXPECT_EQ(std::count(clock.reads.begin(), clock.reads.end(), sp.door()), 0);
  EXPECT_EQ(clock.writes, std::vector<int>{sp.door()});

  std::thread reader([&] { PeerReads(sp.peer(), m.line->OutputTaken() + m.line->QueuedOutput()); });
  while (m.line->QueuedOutput() > 0) {
    pollfd p{m.line->WriteFd(), POLLOUT, 0};
    ASSERT_EQ(poll(&p, 1, kDeliverMs), 1);
    m.line->FlushOutput();
  }
  reader.join();
  m.WaitForInput(1000);
  EXPECT_EQ(std::count(clock.reads.begin(), clock.reads.end(), sp.door()), 1);
  EXPECT_EQ(LineReads(*m.line, 3), "abc");
}

TEST_F(LineSocket, CloseKeepsTheBbsDescriptorForTheReopen) {
  SocketPair sp;
  auto line = OpenPort(2, "fd:" + std::to_string(sp.door())).line;
  line->Close();
  EXPECT_NE(fcntl(sp.door(), F_GETFD), -1);
  line->Send("closed");
  EXPECT_FALSE(line->CarrierLost());
  EXPECT_EQ(line->PollFd(), -1);

  line = opener->Open({.port = 2}).line;
  EXPECT_FALSE(line->CarrierLost());
  line->Send("open");
  EXPECT_EQ(PeerReads(sp.peer(), 4), "open");
}

TEST_F(LineSocket, FlushInputDropsWhatIsWaitingOnly) {
  SocketPair sp;
  auto line = OpenPort(2, "fd:" + std::to_string(sp.door())).line;
  PeerWrites(sp.peer(), "abc");
  ASSERT_TRUE(WaitReadable(sp.door()));
  ASSERT_TRUE(line->DataWaiting());
  PeerWrites(sp.peer(), std::string(3000, 'd'));  // more than one read takes
  ASSERT_TRUE(WaitReadable(sp.door()));
  line->FlushInput();
  EXPECT_FALSE(line->Pending());
  EXPECT_FALSE(line->DataWaiting());
  PeerWrites(sp.peer(), "g");
  EXPECT_EQ(LineReads(*line, 1), "g");
  EXPECT_FALSE(line->DataWaiting());
  EXPECT_FALSE(line->CarrierEvent());
}

TEST_F(LineOpen, UnopenableLinesAreDeviceUnavailable) {
  int closed = dup(0);
  ASSERT_GE(closed, 0);
  close(closed);
  for (std::string value : {std::string("/nonexistent/ttyX"), std::string("fd:"), std::string("fd:abc"),
                            std::string("fd:-1"), std::string("fd:+0"), std::string("fd:0x"), std::string("fd: 0"),
                            std::string("fd:99999999999"), "fd:" + std::to_string(closed)}) {
    SCOPED_TRACE(value);
    try {
      OpenPort(3, value);
      ADD_FAILURE() << "opened";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), 68);
    }
  }
}

// A loopback port nobody listens on: one just given up.
int RefusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  close(fd);
  return ntohs(a.sin_port);
}

// Every line that cannot be opened is device unavailable; the failure says
// why as the system said it, so a missing device, an unopened descriptor
// and a refused connection read apart.
TEST_F(LineOpen, AnUnopenableLineSaysWhy) {
  const int closed = dup(0);
  ASSERT_GE(closed, 0);
  close(closed);
  const struct {
    std::string value;
    const char* cause;
  } cases[] = {
      {"/nonexistent/ttyX", "no such file"},
      {"fd:" + std::to_string(closed), "not open"},
      {"telnet:" + std::to_string(closed), "not open"},
      {"fd:abc", "no descriptor number"},
      {"tcp:127.0.0.1:" + std::to_string(RefusedPort()), "connection refused"},
      {"tcp:127.0.0.1", "no host:port"},
  };
  int port = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    try {
      OpenPort(port, c.value);
      ADD_FAILURE() << "opened";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), dos::kDeviceUnavailable);
      EXPECT_EQ(e.subject(), "TACKWALL_COM" + std::to_string(port) + "=" + c.value);
      EXPECT_EQ(e.cause(), c.cause);
    }
    ++port;
  }
  // The drop file's choices say why too.
  unsetenv("TACKWALL_COM30");
  try {
    opener->Open({.port = 30, .fd = closed});
    ADD_FAILURE() << "opened";
  } catch (const DosError& e) {
    EXPECT_EQ(e.cause(), "not open");
  }
}

// A device the door's user may not open (not in the dialout group, say):
// "permission denied". Run as a user who is not root, whoever runs the test.
void PermissionDeniedChild(std::string device) {
  if (geteuid() == 0) {
    CHILD_CHECK(setresgid(65534, 65534, 65534) == 0);
    CHILD_CHECK(setresuid(65534, 65534, 65534) == 0);
  }
  setenv("TACKWALL_COM1", device.c_str(), 1);
  try {
    MakeRealLineOpener()->Open({.port = 1});
    CHILD_CHECK(!"opened");
  } catch (const DosError& e) {
    CHILD_CHECK(e.number() == dos::kDeviceUnavailable);
    CHILD_CHECK(e.cause() == "permission denied");
  }
  std::_Exit(0);
}

TEST(LineOpenDeathTest, ADeviceNotPermittedIsPermissionDenied) {
  char dir[] = "/tmp/tackwall-perm-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string device = std::string(dir) + "/ttyS0";
  const int fd = open(device.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(chmod(device.c_str(), 0), 0);
  ASSERT_EQ(chmod(dir, 0755), 0);
  EXPECT_EXIT(PermissionDeniedChild(device), ::testing::ExitedWithCode(0), "");
  unlink(device.c_str());
  rmdir(dir);
}

TEST_F(LineOpen, UnsetPortNamesTheSerialDeviceAndNegativeIsNoPort) {
  unsetenv("TACKWALL_COM77");
  try {
    opener->Open({.port = 77});
    ADD_FAILURE() << "opened /dev/ttyS76";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), 68);
    EXPECT_NE(std::string(e.what()).find("/dev/ttyS76"), std::string::npos) << e.what();
  }
  EXPECT_THROW(opener->Open({.port = -1}), DosError);
}

// A pair of pipes: the shape of standard input and output.
struct PipePair {
  PipePair() {
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
  }
  ~PipePair() {
    for (int i : {0, 1}) {
      Close(in[i]);
      Close(out[i]);
    }
  }
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  std::unique_ptr<Line> MakeLine() {
    DescriptorLineSetup s;
    s.read_fd = in[0];
    s.write_fd = out[1];
    return MakeDescriptorLine(std::move(s));
  }
  int in[2] = {-1, -1};   // the caller writes in[1], the door reads in[0]
  int out[2] = {-1, -1};  // the door writes out[1], the caller reads out[0]
};

class LinePipe : public ::testing::Test {
 protected:
  void SetUp() override { InstallLineSignals(); }
};

TEST_F(LinePipe, BytesBothWaysUnchanged) {
  PipePair pp;
  auto line = pp.MakeLine();
  line->Send(kAwkward);
  EXPECT_EQ(PeerReads(pp.out[0], kAwkward.size()), kAwkward);
  EXPECT_EQ(ReventsNow(pp.out[0], POLLIN), 0);
  PeerWrites(pp.in[1], kAwkward);
  EXPECT_EQ(LineReads(*line, kAwkward.size()), kAwkward);
}

TEST_F(LinePipe, WriterGoneIsCarrierLossAndEarlierBytesStayReadable) {
  PipePair pp;
  auto line = pp.MakeLine();
  PeerWrites(pp.in[1], "\r\n");
  PipePair::Close(pp.in[1]);
  EXPECT_FALSE(line->DataWaiting());
  EXPECT_TRUE(line->CarrierEvent());
  EXPECT_EQ(LineReads(*line, 2), "\r\n");
  EXPECT_EQ(line->ReadByte(), -1);
}

TEST_F(LinePipe, ReaderGoneIsCarrierLossAndSendStops) {
  PipePair pp;
  auto line = pp.MakeLine();
  PipePair::Close(pp.out[0]);
  EXPECT_TRUE(line->CarrierLost());
  EXPECT_TRUE(line->CarrierEvent());
  line->ClearCarrierEvent();
  line->Send("x");
  EXPECT_TRUE(line->CarrierEvent());
}

// A flood: the line holds at most a few kilobytes unread and takes no more
// from the kernel until the door reads, and every byte arrives in order.
TEST_F(LinePipe, AFloodIsHeldBackAndNothingIsLost) {
  PipePair pp;
  fcntl(pp.in[1], F_SETFL, O_NONBLOCK);
  auto line = pp.MakeLine();
  std::string flood(256 * 1024, '\0');
  for (size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<char>(i % 253);
  size_t sent = 0, most_held = 0;
  std::string got;
  while (got.size() < flood.size()) {
    if (sent < flood.size()) {
      ssize_t n = write(pp.in[1], flood.data() + sent, flood.size() - sent);
      if (n > 0) sent += static_cast<size_t>(n);
    }
    // The door's passes over waiting bytes look at the carrier without
    // reading the line further.
    for (int pass = 0; pass < 20; ++pass) EXPECT_FALSE(line->CarrierLost());
    ASSERT_TRUE(line->DataWaiting());
    size_t held = 0;
    while (line->Pending()) got += static_cast<char>(line->ReadByte()), ++held;
    most_held = std::max(most_held, held);
  }
  EXPECT_LE(most_held, 4096u);
  EXPECT_TRUE(got == flood);
  EXPECT_FALSE(line->CarrierEvent());
}

// Output for bytes still waiting to be read goes out with what they bring:
// one write for the lot, and the same bytes as one write each would give.
TEST_F(LinePipe, OutputForWaitingInputIsGatheredIntoOneWrite) {
  PipePair pp;
  auto line = pp.MakeLine();
  PeerWrites(pp.in[1], "abc");
  ASSERT_TRUE(line->DataWaiting());
  std::string echoed;
  while (line->Pending()) {
    const char c = static_cast<char>(line->ReadByte());
    line->Send(std::string("<") + c + ">");
    if (line->Pending()) {
      EXPECT_EQ(ReventsNow(pp.out[0], POLLIN), 0) << "sent before the last key was read";
    }
  }
  EXPECT_EQ(PeerReads(pp.out[0], 9), "<a><b><c>");
  EXPECT_EQ(line->QueuedOutput(), 0u);
}

// Gathering stops at 8 KB: a caller whose typed-ahead keys still wait is
// sent the output once that much has come together, every byte of it in
// order, and the keys stay to be read.
TEST_F(LinePipe, GatheredOutputGoesOutAtEightKilobytesWhileKeysWait) {
  PipePair pp;
  auto line = pp.MakeLine();
  PeerWrites(pp.in[1], "ab");
  ASSERT_TRUE(line->DataWaiting());
  ASSERT_EQ(line->ReadByte(), 'a');
  std::string text(8 * 1024, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i % 251);
  line->Send(std::string_view(text).substr(0, text.size() - 1));
  EXPECT_EQ(ReventsNow(pp.out[0], POLLIN), 0) << "sent before 8 KB came together";
  EXPECT_EQ(line->QueuedOutput(), text.size() - 1);
  line->Send(std::string_view(text).substr(text.size() - 1));
  EXPECT_EQ(line->QueuedOutput(), 0u);
  EXPECT_TRUE(PeerReads(pp.out[0], text.size()) == text);
  EXPECT_EQ(ReventsNow(pp.out[0], POLLIN), 0);
  EXPECT_TRUE(line->Pending());
  EXPECT_EQ(line->ReadByte(), 'b');
}

// A gathering line (the door's, once open) holds what it is sent until the
// next flush, which every wait of the door makes: a screen drawn in many
// pieces is one write. At 8 KB it goes out all the same, and a flush with
// nothing queued writes nothing.
TEST_F(LinePipe, AGatheringLineSendsAtTheFlushOrAtEightKilobytes) {
  PipePair pp;
  auto line = pp.MakeLine();
  line->GatherOutput();
  for (const char* piece : {"\x1b[2J", "title", "\r\n", "menu"}) line->Send(piece);
  EXPECT_EQ(ReventsNow(pp.out[0], POLLIN), 0) << "sent before the flush";
  line->FlushOutput();
  EXPECT_EQ(line->QueuedOutput(), 0u);
  char got[64];
  ASSERT_EQ(read(pp.out[0], got, sizeof got), 15);
  EXPECT_EQ(std::string(got, 15), "\x1b[2Jtitle\r\nmenu");
  line->FlushOutput();
  EXPECT_EQ(ReventsNow(pp.out[0], POLLIN), 0);

  const std::string screen(8 * 1024, 's');
  line->Send(screen);
  EXPECT_EQ(line->QueuedOutput(), 0u);
  EXPECT_TRUE(PeerReads(pp.out[0], screen.size()) == screen);
}

// A pipe handed over in blocking mode (its flags belong to the BBS and are
// left as they are): a caller who stops reading never blocks a Send.
TEST_F(LinePipe, ABlockingPipeNobodyReadsNeverBlocksASend) {
  PipePair pp;
  auto line = pp.MakeLine();
  // Screens of their own bytes, so that every byte is checked in its place,
  // and more of them sent while the queue drains a little at a time.
  auto screen = [](int i) { return std::string(3000, static_cast<char>('a' + i % 26)) + std::to_string(i); };
  std::string sent;
  for (int i = 0; i < 100; ++i) {  // far more than the pipe holds
    line->Send(screen(i));
    sent += screen(i);
  }
  EXPECT_GT(line->QueuedOutput(), 0u);
  EXPECT_TRUE(line->OutputHeld());
  EXPECT_EQ(fcntl(pp.out[1], F_GETFL) & O_NONBLOCK, 0) << "the BBS's descriptor was changed";
  EXPECT_FALSE(line->CarrierEvent());
  std::string later;
  for (int i = 100; i < 120; ++i) later += screen(i);
  std::string got;
  std::thread reader([&, total = sent.size() + later.size()] { got = PeerReads(pp.out[0], total); });
  for (int i = 100; i < 120 || line->QueuedOutput() > 0; ++i) {
    if (line->QueuedOutput() > 0) {
      pollfd p{line->WriteFd(), POLLOUT, 0};
      ASSERT_EQ(poll(&p, 1, 5000), 1);
      line->FlushOutput();
    }
    if (i < 120) {
      line->Send(screen(i));
      sent += screen(i);
    }
  }
  reader.join();
  ASSERT_EQ(sent.size(), got.size());
  EXPECT_TRUE(got == sent) << "the bytes came in another order";
  EXPECT_EQ(line->OutputTaken(), sent.size());
}

TEST_F(LinePipe, AWaitForInputWakesWhenTheReaderGoes) {
  PipePair pp;
  Machine m;
  RealClock clock;
  m.clock = &clock;
  m.line = pp.MakeLine();
  // The output pipe is watched beside the input, and with room to write
  // it does not wake a wait by itself.
  ASSERT_EQ(m.line->HangUpFd(), pp.out[1]);
  EXPECT_EQ(ReventsNow(m.line->HangUpFd(), POLLIN), 0);

  // The reader goes before the wait: with nothing to read, only the watched
  // output pipe can end the wait early.
  PipePair::Close(pp.out[0]);
  int64_t start = clock.MonotonicMs();
  m.WaitForInput(kDeliverMs * 5);
  int64_t waited = clock.MonotonicMs() - start;
  EXPECT_LT(waited, kDeliverMs);
  EXPECT_TRUE(m.line->CarrierLost());
  EXPECT_EQ(m.line->HangUpFd(), -1);
  EXPECT_EQ(m.line->PollFd(), -1);
}

TEST(LineHangUpFd, OnlyAnOutputPipeOfItsOwn) {
  SocketPair sp;
  Pty pty;
  int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(slave, 0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // One descriptor both ways, or a socket or tty beside the input: the
  // input's own hang-up covers it, or it could be readable for other reasons.
  for (auto [in, out] :
       {std::pair{sp.door(), sp.door()}, std::pair{slave, slave}, std::pair{p[0], sp.door()}, std::pair{p[0], slave}}) {
    DescriptorLineSetup s;
    s.read_fd = in;
    s.write_fd = out;
    EXPECT_EQ(MakeDescriptorLine(std::move(s))->HangUpFd(), -1) << in << " " << out;
  }
  EXPECT_EQ(MakeNullLine()->HangUpFd(), -1);
  close(p[0]);
  close(p[1]);
  close(slave);
}

TEST_F(LinePipe, SendToAGoneReaderWithoutSigpipe) {
  PipePair pp;
  auto line = pp.MakeLine();
  PipePair::Close(pp.out[0]);
  line->Send("x");  // EPIPE, not a signal
  EXPECT_TRUE(line->CarrierEvent());
}

TEST(LineSignals, SigpipeIgnoredAndSighupInterruptsWaits) {
  InstallLineSignals();
  struct sigaction sa {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &sa), 0);
  EXPECT_EQ(sa.sa_handler, SIG_IGN);
  ASSERT_EQ(sigaction(SIGHUP, nullptr, &sa), 0);
  EXPECT_NE(sa.sa_handler, SIG_DFL);
  EXPECT_NE(sa.sa_handler, SIG_IGN);
  EXPECT_EQ(sa.sa_flags & SA_RESTART, 0);
}

void SighupChild() {
  InstallLineSignals();
  SocketPair a;
  SocketPair b;
  DescriptorLineSetup sa;
  sa.read_fd = sa.write_fd = a.door();
  DescriptorLineSetup sb;
  sb.read_fd = sb.write_fd = b.door();
  auto one = MakeDescriptorLine(std::move(sa));
  auto two = MakeDescriptorLine(std::move(sb));
  CHILD_CHECK(!one->CarrierLost() && !two->CarrierLost());
  std::raise(SIGHUP);
  CHILD_CHECK(HangUpSignalled());
  CHILD_CHECK(!one->DataWaiting());
  CHILD_CHECK(one->CarrierEvent());
  CHILD_CHECK(two->CarrierLost());
  CHILD_CHECK(two->CarrierEvent());
  two->Send("gone");
  CHILD_CHECK(ReventsNow(b.peer(), POLLIN) == 0);
  std::_Exit(0);
}

TEST(LineSignalsDeathTest, SighupIsCarrierLossOnEveryLine) {
  EXPECT_EXIT(SighupChild(), ::testing::ExitedWithCode(0), "");
}

// A SIGHUP that comes after the last look at the carrier and before the wait
// begins must not be slept through: the wait watches the signal's pipe.
void SighupBeforeTheWaitChild() {
  InstallLineSignals();
  CHILD_CHECK(HangUpSignalFd() > 2);
  SocketPair a;
  DescriptorLineSetup sa;
  sa.read_fd = sa.write_fd = a.door();
  RealClock clock;
  Machine m;
  m.clock = &clock;
  m.line = MakeDescriptorLine(std::move(sa));
  std::raise(SIGHUP);
  const int64_t before = clock.MonotonicMs();
  m.WaitForInput(5000);
  CHILD_CHECK(clock.MonotonicMs() - before < 1000);
  CHILD_CHECK(m.line->CarrierLost());
  std::_Exit(0);
}

TEST(LineSignalsDeathTest, SighupJustBeforeAWaitEndsIt) {
  EXPECT_EXIT(SighupBeforeTheWaitChild(), ::testing::ExitedWithCode(0), "");
}

// Standard input and output (/FD).
void UseAsStdio(int in, int out) {
  CHILD_CHECK(dup2(in, 0) == 0);
  CHILD_CHECK(dup2(out, 1) == 1);
}

void FossilPipesChild() {
  unsetenv("TACKWALL_CONSOLE");
  PipePair pp;
  UseAsStdio(pp.in[0], pp.out[1]);
  LineOpenResult r = MakeRealLineOpener()->Open({.port = 1, .fossil = true});
  CHILD_CHECK(r.fossil_status == 0x1954);
  r.line->Send(kAwkward);
  CHILD_CHECK(PeerReads(pp.out[0], kAwkward.size()) == kAwkward);
  CHILD_CHECK(write(pp.in[1], "\x00\xff", 2) == 2);
  CHILD_CHECK(LineReads(*r.line, 2) == "\x00\xff"s);
  r.line->Close();
  CHILD_CHECK(fcntl(0, F_GETFD) != -1 && fcntl(1, F_GETFD) != -1);
  std::_Exit(0);
}

TEST(LineFossilDeathTest, PipesArePresentAndKeptOpen) {
  EXPECT_EXIT(FossilPipesChild(), ::testing::ExitedWithCode(0), "");
}

// Port 0 (a drop file that says the caller is local) under a line the sysop
// named: /FD is standard I/O, TACKWALL_COM0 its line.
void PortZeroNamedChild() {
  unsetenv("TACKWALL_CONSOLE");
  unsetenv("TACKWALL_COM0");
  PipePair pp;
  UseAsStdio(pp.in[0], pp.out[1]);
  auto opener = MakeRealLineOpener();
  LineOpenResult r = opener->Open({.port = 0, .fossil = true});
  CHILD_CHECK(r.fossil_status == 0x1954);
  CHILD_CHECK(r.line->Descriptors() == std::vector<int>({0, 1}));
  r.line->Send("fd");
  CHILD_CHECK(PeerReads(pp.out[0], 2) == "fd");

  SocketPair sp;
  setenv("TACKWALL_COM0", ("fd:" + std::to_string(sp.door())).c_str(), 1);
  r = opener->Open({.port = 0});
  CHILD_CHECK(r.line->Descriptors() == std::vector<int>({sp.door(), sp.door()}));
  r.line->Send("com0");
  CHILD_CHECK(PeerReads(sp.peer(), 4) == "com0");
  std::_Exit(0);
}

TEST(LinePortZeroDeathTest, TheSwitchOrThePortsVariableGivesItALine) {
  EXPECT_EXIT(PortZeroNamedChild(), ::testing::ExitedWithCode(0), "");
}

// What a drop file chose for the port when its own variable names no line:
// standard I/O, or a descriptor the BBS left open. The variable wins.
void DropFileStdioChild() {
  unsetenv("TACKWALL_CONSOLE");
  unsetenv("TACKWALL_COM1");
  PipePair pp;
  UseAsStdio(pp.in[0], pp.out[1]);
  auto opener = MakeRealLineOpener();
  LineOpenResult r = opener->Open({.port = 1, .stdio = true});
  CHILD_CHECK(r.line->Descriptors() == std::vector<int>({0, 1}));
  r.line->Send("hi");
  CHILD_CHECK(PeerReads(pp.out[0], 2) == "hi");
  CHILD_CHECK(write(pp.in[1], "k", 1) == 1);
  CHILD_CHECK(LineReads(*r.line, 1) == "k");
  r.line->Close();
  CHILD_CHECK(fcntl(0, F_GETFD) != -1 && fcntl(1, F_GETFD) != -1);

  SocketPair sp;
  setenv("TACKWALL_COM1", ("fd:" + std::to_string(sp.door())).c_str(), 1);
  r = opener->Open({.port = 1, .stdio = true});
  CHILD_CHECK(r.line->Descriptors() == std::vector<int>({sp.door(), sp.door()}));

  unsetenv("TACKWALL_COM1");
  close(0);
  try {
    opener->Open({.port = 1, .stdio = true});
    CHILD_CHECK(!"opened without standard input");
  } catch (const DosError& e) {
    CHILD_CHECK(e.number() == dos::kDeviceUnavailable);
  }
  std::_Exit(0);
}

TEST(LineFromDropFileDeathTest, StandardIoUnlessThePortsVariableNamesTheLine) {
  EXPECT_EXIT(DropFileStdioChild(), ::testing::ExitedWithCode(0), "");
}

TEST(LineFromDropFile, ADescriptorUnlessThePortsVariableNamesTheLine) {
  unsetenv("TACKWALL_COM2");
  SocketPair handed, named;
  auto opener = MakeRealLineOpener();
  auto line = opener->Open({.port = 2, .fd = handed.door()}).line;
  EXPECT_EQ(line->Descriptors(), (std::vector<int>{handed.door(), handed.door()}));
  line->Send("handle");
  EXPECT_EQ(PeerReads(handed.peer(), 6), "handle");
  line->Close();
  EXPECT_NE(fcntl(handed.door(), F_GETFD), -1);  // the BBS's descriptor stays open

  setenv("TACKWALL_COM2", ("fd:" + std::to_string(named.door())).c_str(), 1);
  line = opener->Open({.port = 2, .fd = handed.door()}).line;
  EXPECT_EQ(line->Descriptors(), (std::vector<int>{named.door(), named.door()}));
  unsetenv("TACKWALL_COM2");

  const int closed = dup(handed.door());
  close(closed);
  try {
    opener->Open({.port = 2, .fd = closed});
    ADD_FAILURE() << "opened";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), dos::kDeviceUnavailable);
    EXPECT_EQ(e.subject(),
              "descriptor " + std::to_string(closed) + " (the drop file's handle; port 2, TACKWALL_COM2 not set)");
  }
}

// A handle written as no plain decimal number names no line: the opening is
// refused, naming the handle as written, unless the port's variable names
// the line (then the handle is not used).
TEST(LineFromDropFile, AHandleThatIsNoNumberIsDeviceUnavailable) {
  unsetenv("TACKWALL_COM2");
  auto opener = MakeRealLineOpener();
  for (const char* handle : {"3x", "", "+3"}) {
    SCOPED_TRACE(handle);
    try {
      opener->Open({.port = 2, .bad_fd = handle});
      ADD_FAILURE() << "opened";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), dos::kDeviceUnavailable);
      EXPECT_EQ(e.subject(), "\"" + std::string(handle) + "\" (the drop file's handle; port 2, TACKWALL_COM2 not set)");
    }
  }
  SocketPair named;
  setenv("TACKWALL_COM2", ("fd:" + std::to_string(named.door())).c_str(), 1);
  auto line = opener->Open({.port = 2, .bad_fd = "3x"}).line;
  EXPECT_EQ(line->Descriptors(), (std::vector<int>{named.door(), named.door()}));
  unsetenv("TACKWALL_COM2");
}

// Once the door has noted what it was started with, a descriptor it opened
// itself is never the caller's line, by whatever names it: its hang-up
// pipe, a socket of its own, a handed-over number closed and used again.
void OwnDescriptorsChild() {
  unsetenv("TACKWALL_COM2");
  SocketPair handed, reused;
  const int reused_fd = reused.door();
  NoteInheritedDescriptors();
  auto opener = MakeRealLineOpener();  // its hang-up pipe comes after the note
  SocketPair own;
  reused.CloseDoorEnd();
  CHILD_CHECK(dup2(own.door(), reused_fd) == reused_fd);
  CHILD_CHECK(!OpenedByTheDoor(handed.door()) && OpenedByTheDoor(own.door()));
  for (int fd : {HangUpSignalFd(), own.door(), reused_fd}) {
    CHILD_CHECK(fd >= 0 && OpenedByTheDoor(fd));
    try {
      opener->Open({.port = 2, .fd = fd});
      CHILD_CHECK(!"opened the door's own descriptor");
    } catch (const DosError& e) {
      CHILD_CHECK(e.number() == dos::kDeviceUnavailable);
      CHILD_CHECK(e.subject() ==
                  "descriptor " + std::to_string(fd) + " (the drop file's handle; port 2, TACKWALL_COM2 not set)");
    }
    for (const char* kind : {"fd:", "telnet:"}) {
      setenv("TACKWALL_COM2", (kind + std::to_string(fd)).c_str(), 1);
      try {
        opener->Open({.port = 2});
        CHILD_CHECK(!"opened the door's own descriptor");
      } catch (const DosError& e) {
        CHILD_CHECK(e.number() == dos::kDeviceUnavailable);
      }
      unsetenv("TACKWALL_COM2");
    }
  }
  auto line = opener->Open({.port = 2, .fd = handed.door()}).line;
  line->Send("handed");
  CHILD_CHECK(PeerReads(handed.peer(), 6) == "handed");
  std::_Exit(0);
}

TEST(LineFromDropFileDeathTest, TheDoorsOwnDescriptorsAreNoLine) {
  // A child of its own, started afresh: no hang-up pipe before the note.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(OwnDescriptorsChild(), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

struct FossilPtyCase {
  const char* console;  // nullptr: unset; "": the pty's own name
  int status;
  bool raw;
};

void FossilPtyChild(FossilPtyCase c) {
  Pty pty;
  int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  CHILD_CHECK(slave >= 0);
  if (!c.console) {
    unsetenv("TACKWALL_CONSOLE");
  } else {
    setenv("TACKWALL_CONSOLE", *c.console ? c.console : pty.slave.c_str(), 1);
  }
  UseAsStdio(slave, slave);
  LineOpenResult r = MakeRealLineOpener()->Open({.port = 1, .fossil = true});
  CHILD_CHECK(r.fossil_status == c.status);
  termios t{};
  CHILD_CHECK(tcgetattr(slave, &t) == 0);
  CHILD_CHECK(((t.c_lflag & (ECHO | ICANON)) == 0) == c.raw);
  r.line->Send("hi");  // the line is standard I/O either way
  CHILD_CHECK(PeerReads(pty.master, 2) == "hi");
  std::_Exit(0);
}

TEST(LineFossilDeathTest, PtyIsTheCallersUnlessTheSysopConsoleNamesIt) {
  for (FossilPtyCase c :
       {FossilPtyCase{nullptr, 0x1954, true}, FossilPtyCase{"none", 0x1954, true}, FossilPtyCase{"", 0, false}}) {
    SCOPED_TRACE(c.console ? c.console : "(unset)");
    EXPECT_EXIT(FossilPtyChild(c), ::testing::ExitedWithCode(0), "");
  }
}

void FossilClosedChild() {
  close(0);
  LineOpenResult r = MakeRealLineOpener()->Open({.port = 1, .fossil = true});
  CHILD_CHECK(r.fossil_status == 0);
  CHILD_CHECK(r.line->PollFd() == -1);
  CHILD_CHECK(!r.line->CarrierLost());
  std::_Exit(0);
}

TEST(LineFossilDeathTest, ClosedStandardInputIsNotPresent) {
  EXPECT_EXIT(FossilClosedChild(), ::testing::ExitedWithCode(0), "");
}

// DCD, through a fake of the modem-line question.
class LineModem : public ::testing::Test {
 protected:
  std::unique_ptr<Line> MakeLine(int fd, bool take_tty = false) {
    DescriptorLineSetup s;
    s.read_fd = s.write_fd = fd;
    s.take_tty = take_tty;
    s.probe = [this](int) { return state; };
    return MakeDescriptorLine(std::move(s));
  }
  ModemState state = ModemState::kCarrier;
};

TEST_F(LineModem, CarrierIsDcd) {
  SocketPair sp;
  auto line = MakeLine(sp.door());
  EXPECT_FALSE(line->CarrierLost());
  PeerWrites(sp.peer(), "k");
  ASSERT_TRUE(WaitReadable(sp.door()));

  state = ModemState::kNoCarrier;
  EXPECT_FALSE(line->DataWaiting());
  EXPECT_TRUE(line->CarrierEvent());
  EXPECT_TRUE(line->CarrierLost());
  line->Send("lost");
  line->ClearCarrierEvent();

  state = ModemState::kCarrier;  // DCD back: the line works again
  EXPECT_FALSE(line->CarrierLost());
  EXPECT_FALSE(line->CarrierEvent());
  EXPECT_TRUE(line->DataWaiting());
  EXPECT_EQ(line->ReadByte(), 'k');
  line->Send("back");
  EXPECT_EQ(PeerReads(sp.peer(), 4), "back");
}

TEST_F(LineModem, LinesThatGoAwayLoseTheCarrier) {
  // A tty that had modem lines and no longer answers the question has been
  // hung up.
  SocketPair sp;
  auto line = MakeLine(sp.door());
  state = ModemState::kNoModemLines;
  EXPECT_TRUE(line->CarrierLost());
}

TEST_F(LineModem, ClocalOnlyWithoutModemLines) {
  for (auto [modem, clocal] : {std::pair{ModemState::kCarrier, false}, std::pair{ModemState::kNoCarrier, false},
                               std::pair{ModemState::kNoModemLines, true}}) {
    Pty pty;
    int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    t.c_cflag = clocal ? t.c_cflag & ~CLOCAL : t.c_cflag | CLOCAL;  // the opposite to start from
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    state = modem;
    auto line = MakeLine(slave, true);
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ((t.c_cflag & CLOCAL) != 0, clocal) << static_cast<int>(modem);
    line->Close();
    close(slave);
  }
}

TEST(LineModemProbe, PtysAndSocketsHaveNoModemLines) {
  Pty pty;
  int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  SocketPair sp;
  EXPECT_EQ(ProbeModemLines(slave), ModemState::kNoModemLines);
  EXPECT_EQ(ProbeModemLines(sp.door()), ModemState::kNoModemLines);
  close(slave);
}

}  // namespace
}  // namespace pf
