// The door's attach socket: its name and its removal, the screen and the
// keys of attached consoles, the answer to --nodes, a console that does not
// read, and who may connect at all.
#include "attach/attach_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "attach/attach_link.h"
#include "platform/console/console.h"
#include "platform/machine/fake_clock.h"
#include "support/attached.h"
#include "support/tempdir.h"

namespace pf {
namespace {

using tw::test::AttachedEnd;
using tw::test::TempDir;
using wire::Type;

RunDir DoorDir(const TempDir& tmp) {
  std::string why;
  std::optional<RunDir> dir = RunDir::ForDoor(tmp.path() + "/run", why);
  EXPECT_TRUE(dir) << why;
  return std::move(*dir);
}

std::unique_ptr<AttachServer> Serve(const TempDir& tmp, Clock& clock, int node) {
  std::string why;
  auto server = AttachServer::Listen(DoorDir(tmp), node, clock, why);
  EXPECT_TRUE(server) << why;
  return server;
}

// A connection by the socket's path, as tackwall --attach makes it.
int Connect(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A socket left where a killed door had it: bound, nobody listening.
void LeaveStaleSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
}

LocalScreen ScreenWith(const std::string& text) {
  LocalScreen s;
  s.Write(text);
  return s;
}

TEST(AttachServer, ServesOnNodesSocketClosedToOthersAndRemovesItAtTheEnd) {
  TempDir tmp;
  FakeClock clock;
  auto server = Serve(tmp, clock, 3);
  ASSERT_TRUE(server);
  EXPECT_EQ(server->SocketName(), "node3.sock");
  struct stat st {};
  ASSERT_EQ(lstat((tmp.path() + "/run/node3.sock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A console connecting by the path is served.
  const int fd = Connect(tmp.path() + "/run/node3.sock");
  ASSERT_GE(fd, 0);
  std::string hello;
  wire::Append(hello, Type::kHello, wire::EncodeHello({}));
  ASSERT_EQ(send(fd, hello.data(), hello.size(), 0), static_cast<ssize_t>(hello.size()));
  server->Publish(ScreenWith("on node 3"));
  for (int i = 0; i < 3 && server->Attached() == 0; ++i) server->Service();
  EXPECT_EQ(server->Attached(), 1u);
  server->Close();
  EXPECT_FALSE(tmp.Exists("run/node3.sock"));
  // The screen it was sent, then the end of the connection.
  char buf[8192];
  ssize_t n, got = 0;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) got += n;
  EXPECT_EQ(n, 0);
  EXPECT_EQ(got, static_cast<ssize_t>(3 + wire::kScreenPayload));
  close(fd);
  server->Close();  // twice is harmless
}

TEST(AttachServer, ReplacesAStaleSocketAndNeverStealsALiveOne) {
  TempDir tmp;
  FakeClock clock;
  mkdir((tmp.path() + "/run").c_str(), 0700);
  LeaveStaleSocket(tmp.path() + "/run/node5.sock");
  auto first = Serve(tmp, clock, 5);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->SocketName(), "node5.sock");
  // Another door on node 5 while the first runs, and a third; something
  // that is no socket is left standing.
  std::ofstream(tmp.path() + "/run/node5-2.sock") << "not a socket";
  auto second = Serve(tmp, clock, 5);
  auto third = Serve(tmp, clock, 5);
  ASSERT_TRUE(second && third);
  EXPECT_EQ(second->SocketName(), "node5-3.sock");
  EXPECT_EQ(third->SocketName(), "node5-4.sock");
  second->Close();
  EXPECT_TRUE(tmp.Exists("run/node5.sock"));
  EXPECT_FALSE(tmp.Exists("run/node5-3.sock"));
  EXPECT_TRUE(tmp.Exists("run/node5-2.sock"));
  // The first door is still the one at node5.sock.
  const int fd = Connect(tmp.path() + "/run/node5.sock");
  EXPECT_GE(fd, 0);
  close(fd);
}

// A door too busy to take connections (its backlog full) is alive all the
// same: the next door on the node leaves its socket alone and takes the next
// name, and --nodes lists it as too busy where it leaves out a killed
// door's socket.
TEST(AttachServer, ABusyDoorsSocketIsNeverTakenForAStaleOne) {
  FakeClock clock;
  TempDir tmp;
  const std::string run = tmp.path() + "/run";
  ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  const int busy = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, (run + "/node4.sock").c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(busy, 0), 0);
  // Connections nobody accepts, until the backlog takes no more.
  std::vector<int> waiting;
  int err = 0;
  while (err == 0 && waiting.size() < 16) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    waiting.push_back(fd);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) err = errno;
  }
  ASSERT_EQ(err, EAGAIN) << "the backlog never filled";
  LeaveStaleSocket(run + "/node6.sock");
  struct stat before {};
  ASSERT_EQ(lstat((run + "/node4.sock").c_str(), &before), 0);

  auto next = Serve(tmp, clock, 4);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->SocketName(), "node4-2.sock");
  struct stat after {};
  ASSERT_EQ(lstat((run + "/node4.sock").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  next.reset();

  std::string why;
  std::optional<RunDir> dir = RunDir::ForConsole(run, why, geteuid());
  ASSERT_TRUE(dir) << why;
  const std::vector<NodeEntry> nodes = AskNodes(*dir);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].socket, "node4.sock");
  EXPECT_FALSE(nodes[0].facts);
  EXPECT_EQ(nodes[0].trouble, run + "/node4.sock: its door is too busy to answer");
  for (int fd : waiting) close(fd);
  close(busy);
}

TEST(AttachServer, LeavesTheSocketOfADoorThatTookTheNameSince) {
  TempDir tmp;
  FakeClock clock;
  auto server = Serve(tmp, clock, 2);
  ASSERT_TRUE(server);
  // Taken for dead and replaced by another door.
  ASSERT_EQ(unlink((tmp.path() + "/run/node2.sock").c_str()), 0);
  auto next = Serve(tmp, clock, 2);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->SocketName(), "node2.sock");
  server->Close();
  EXPECT_TRUE(tmp.Exists("run/node2.sock"));
  next->Close();
  EXPECT_FALSE(tmp.Exists("run/node2.sock"));
}

TEST(AttachServer, AnAttachedConsoleSeesTheScreenAndItsKeysAreTheSysops) {
  FakeClock clock;
  AttachServer server(clock, 1);
  server.Publish(ScreenWith("before"));
  AttachedEnd console(server);
  console.Hello();
  server.Service();
  ASSERT_EQ(server.Attached(), 1u);
  console.Read();
  EXPECT_EQ(console.Screen().RowText(1).substr(0, 7), "before ");

  LocalScreen now = ScreenWith("\x1b[24;1H\x1b[33;41m1 \x1b[30;47m(38400) JANE CALLER");
  now.SetCursor(17, 51);
  server.Publish(now);
  console.Read();
  EXPECT_EQ(console.Screen().RowText(24).substr(0, 21), "1 (38400) JANE CALLER");
  EXPECT_EQ(console.Screen().At(24, 1).attr, PackAttribute(6, 4));
  EXPECT_EQ(console.Screen().CursorRow(), 17);

  console.Key(key::kF10);
  console.Key('h');
  console.Send(Type::kKey, "two");  // no key
  console.Key(key::kUp);
  server.Service();
  std::vector<std::string> keys;
  uint64_t from = 0;
  while (auto k = server.TakeKey()) keys.push_back(k->key), from = k->console;
  EXPECT_EQ(keys, (std::vector<std::string>{KeyString(key::kF10), "h", KeyString(key::kUp)}));
  EXPECT_TRUE(server.IsAttached(from));

  // Keys beyond the bound are dropped, not held.
  std::string burst;
  for (size_t i = 0; i < AttachServer::kMaxKeys + 50; ++i) wire::Append(burst, Type::kKey, "x");
  ASSERT_EQ(send(console.fd(), burst.data(), burst.size(), 0), static_cast<ssize_t>(burst.size()));
  server.Service();
  size_t held = 0;
  while (server.TakeKey()) ++held;
  EXPECT_EQ(held, AttachServer::kMaxKeys);
}

TEST(AttachServer, SeveralConsolesSeeTheSameScreenAndOneGoingAwayLeavesTheOthers) {
  FakeClock clock;
  AttachServer server(clock, 1);
  AttachedEnd a(server), b(server);
  a.Hello();
  b.Hello();
  server.Service();
  ASSERT_EQ(server.Attached(), 2u);
  server.Publish(ScreenWith("both"));
  a.Read();
  b.Read();
  EXPECT_EQ(a.Screen().RowText(1), b.Screen().RowText(1));
  a.Close();
  server.Service();
  EXPECT_EQ(server.Attached(), 1u);
  server.Publish(ScreenWith("still"));
  b.Read();
  EXPECT_EQ(b.Screen().RowText(1).substr(0, 5), "still");
}

TEST(AttachServer, AnswersWhatTheSessionIsDoingAndCloses) {
  FakeClock clock;
  AttachServer server(clock, 4);
  int asked = 0;
  server.describe = [&] {
    ++asked;
    return NodeFacts{.caller = "JANE CALLER", .minutes_left = 55, .idle_seconds = 7, .doing = "menu", .line = "pty"};
  };
  AttachedEnd query(server);
  query.Hello(wire::kQuery);
  server.Service();
  EXPECT_FALSE(query.Read()) << "closed after the answer";
  ASSERT_EQ(query.All(Type::kFacts).size(), 1u);
  auto facts = DecodeFacts(query.All(Type::kFacts)[0]);
  ASSERT_TRUE(facts);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(facts->node, 4);
  EXPECT_EQ(facts->pid, getpid());
  EXPECT_EQ(facts->caller, "JANE CALLER");
  EXPECT_EQ(facts->doing, "menu");
  EXPECT_EQ(server.Attached(), 0u);
  EXPECT_TRUE(query.All(Type::kScreen).empty());
}

// A console whose socket takes little before it is read: a few of the
// door's screens fill it.
void ReadSlowly(const AttachedEnd& console) {
  int small = 4096;
  setsockopt(console.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
}

TEST(AttachServer, AConsoleThatDoesNotReadGetsTheLatestScreenWhenItDoes) {
  FakeClock clock;
  AttachServer server(clock, 1);
  AttachedEnd slow(server);
  ReadSlowly(slow);
  slow.Hello();
  server.Service();
  // Far more screens than the socket holds; none of them waits for it.
  LocalScreen screen;
  const int changes = 2000;
  for (int i = 0; i < changes; ++i) {
    screen.Write("\x1b[1;1H" + std::to_string(i));
    server.Publish(screen);
  }
  // It reads again: what reaches it is a few screens, the last of them the
  // screen as it is now.
  for (int i = 0; i < 100 && slow.Read(); ++i) server.Service();
  const auto screens = slow.All(Type::kScreen);
  ASSERT_FALSE(screens.empty());
  EXPECT_LT(screens.size(), 200u);
  EXPECT_EQ(slow.Screen().RowText(1).substr(0, 4), std::to_string(changes - 1));
}

// The types of what a console has been sent, one letter each.
std::string Types(const AttachedEnd& end) {
  std::string out;
  for (const auto& m : end.Received()) out += static_cast<char>(m.type);
  return out;
}

// The door's status rows reach a console that speaks of them right before
// the screen they belong to, once each time they change; an older console
// is sent the screens alone, as it always was.
TEST(AttachServer, AConsoleOfTheSecondVersionIsToldTheStatusRowsBeforeTheirScreen) {
  FakeClock clock;
  AttachServer server(clock, 1);
  LocalScreen screen = ScreenWith("menu");
  server.Publish(screen);
  AttachedEnd today(server), older(server);
  today.Hello(wire::kAttach, 24, 80, wire::kStatusRowsVersion);
  older.Hello();
  server.Service();
  ASSERT_EQ(server.Attached(), 2u);
  today.Read();
  EXPECT_EQ(Types(today), "S");  // rows 24 and 25, where a console has them untold

  screen.SetStatusRows(1, 0);
  server.Publish(screen);
  screen.Write("x");
  server.Publish(screen);
  today.Read();
  older.Read();
  EXPECT_EQ(Types(today), "SLSS");
  EXPECT_EQ(today.All(Type::kStatusRows), std::vector<std::string>{std::string("\x01\0", 2)});
  EXPECT_EQ(today.Screen().StatusCount(), 0);
  EXPECT_EQ(Types(older), "SSS");
  EXPECT_EQ(older.Screen().StatusFirst() * 10 + older.Screen().StatusCount(), 242);

  AttachedEnd later(server);
  later.Hello(wire::kAttach, 25, 80, wire::kStatusRowsVersion);
  server.Service();
  later.Read();
  EXPECT_EQ(Types(later), "LS");

  screen.SetStatusRows(24, 2);
  server.Publish(screen);
  today.Read();
  EXPECT_EQ(Types(today), "SLSSLS");
  EXPECT_EQ(today.Screen().StatusFirst() * 10 + today.Screen().StatusCount(), 242);
}

// A console of the third version is sent the whole screen when it attaches,
// then only the cells that changed (nothing when none did), and the whole
// screen again once it fell behind; an older console is sent every screen
// whole, as it always was.
TEST(AttachServer, AConsoleOfTheThirdVersionIsSentTheChangedCells) {
  FakeClock clock;
  AttachServer server(clock, 1);
  LocalScreen screen = ScreenWith("menu");
  server.Publish(screen);
  AttachedEnd today(server), older(server);
  today.Hello(wire::kAttach, 25, 80, wire::kChangesVersion);
  older.Hello(wire::kAttach, 25, 80, wire::kStatusRowsVersion);
  server.Service();
  ASSERT_EQ(server.Attached(), 2u);

  screen.Write("x");  // one cell, and the cursor after it
  server.Publish(screen);
  server.Publish(screen);  // nothing changed
  today.Read();
  older.Read();
  EXPECT_EQ(Types(today), "SD");
  EXPECT_EQ(today.All(Type::kChanges), std::vector<std::string>{std::string("\x01\x06\x01\x01\x05\x01x\x07", 8)});
  EXPECT_EQ(today.Screen().RowText(1).substr(0, 6), "menux ");
  EXPECT_EQ(Types(older), "SSS");

  ReadSlowly(today);
  for (int i = 0; i < 300; ++i) {
    screen.Write("\x1b[1;1H" + std::to_string(i) + std::string(70, '.'));
    server.Publish(screen);
  }
  for (int i = 0; i < 100 && today.Read(); ++i) server.Service();
  const std::string types = Types(today);
  EXPECT_EQ(types.substr(0, 2), "SD");
  // What waited for it went out as changes; the screen after it caught up
  // is whole.
  EXPECT_NE(types.find('S', 2), std::string::npos) << types;
  EXPECT_EQ(today.Screen().RowText(1).substr(0, 4), "299.");
  EXPECT_EQ(wire::EncodeScreen(today.Screen()), wire::EncodeScreen(screen));
}

// A console that reads slowly misses screens, never the status rows of the
// screen it is sent.
TEST(AttachServer, ASlowConsoleIsToldTheStatusRowsOfTheScreenItGets) {
  FakeClock clock;
  AttachServer server(clock, 1);
  AttachedEnd slow(server);
  ReadSlowly(slow);
  slow.Hello(wire::kAttach, 25, 80, wire::kVersion);
  server.Service();
  LocalScreen screen;
  for (int i = 0; i < 200; ++i) {
    if (i == 150) screen.SetStatusRows(3, 4);
    screen.Write("\x1b[1;1H" + std::to_string(i));
    server.Publish(screen);
  }
  for (int i = 0; i < 100 && slow.Read(); ++i) server.Service();
  ASSERT_LT(slow.All(Type::kScreen).size(), 200u);  // screens were missed
  EXPECT_EQ(slow.Screen().RowText(1).substr(0, 3), "199");
  EXPECT_EQ(slow.All(Type::kStatusRows), std::vector<std::string>{"\x03\x04"});
  EXPECT_EQ(slow.Screen().StatusFirst() * 10 + slow.Screen().StatusCount(), 34);
}

TEST(AttachServer, ClosesAConsoleThatSendsWhatIsNoMessage) {
  struct Case {
    const char* what;
    bool hello_first;
    std::string bytes;
  };
  const Case cases[] = {
      {"no such message", true, std::string("Z\0\0", 3)},
      {"a key before the hello", false, std::string("K\0\1a", 4)},
      {"a hello of no mode", false, std::string("H\0\6\1X\0\x19\0\x50", 9)},
  };
  FakeClock clock;
  AttachServer server(clock, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttachedEnd console(server);
    if (c.hello_first) console.Hello();
    ASSERT_EQ(send(console.fd(), c.bytes.data(), c.bytes.size(), 0), static_cast<ssize_t>(c.bytes.size()));
    server.Service();
    EXPECT_FALSE(console.Read());
    EXPECT_EQ(server.Attached(), 0u);
  }
}

TEST(AttachServer, RefusesConsolesBeyondItsBound) {
  FakeClock clock;
  AttachServer server(clock, 1);
  std::vector<std::unique_ptr<AttachedEnd>> consoles;
  for (size_t i = 0; i <= AttachServer::kMaxConsoles; ++i) {
    consoles.push_back(std::make_unique<AttachedEnd>(server));
    consoles.back()->Hello();
  }
  server.Service();
  EXPECT_EQ(server.Attached(), AttachServer::kMaxConsoles);
  EXPECT_FALSE(consoles.back()->Read());
  ASSERT_EQ(consoles.back()->All(Type::kRefused).size(), 1u);
  EXPECT_EQ(consoles.back()->All(Type::kRefused)[0], "node 1 has as many consoles attached as it serves");
}

// Connections that never say hello: none of them takes a console's place,
// each is closed once its few seconds are up (the door's waits wake for
// that, and only while one is waiting), and beyond a bound the one silent
// longest makes room.
TEST(AttachServer, ConnectionsThatSayNothingAreClosedAndNeverLockTheSysopOut) {
  FakeClock clock;
  AttachServer server(clock, 1);
  EXPECT_EQ(server.DueInMs(), -1);
  std::vector<std::unique_ptr<AttachedEnd>> silent;
  for (size_t i = 0; i < AttachServer::kMaxConsoles; ++i) silent.push_back(std::make_unique<AttachedEnd>(server));
  clock.Advance(1000);
  AttachedEnd sysop(server);
  sysop.Hello();
  server.Service();
  EXPECT_EQ(server.Attached(), 1u);
  EXPECT_TRUE(sysop.All(Type::kRefused).empty());
  EXPECT_EQ(server.DueInMs(), AttachServer::kHelloMs - 1000);

  clock.Advance(AttachServer::kHelloMs - 1001);
  server.Service();
  EXPECT_EQ(server.DueInMs(), 1);
  for (auto& s : silent) EXPECT_TRUE(s->Read()) << "still open";
  clock.Advance(1);
  EXPECT_EQ(server.DueInMs(), 0);
  server.Service();
  for (auto& s : silent) {
    EXPECT_FALSE(s->Read()) << "closed";
    EXPECT_TRUE(s->Received().empty());
  }
  EXPECT_EQ(server.DueInMs(), -1);
  EXPECT_EQ(server.Attached(), 1u);
  EXPECT_TRUE(sysop.Read());

  // More than the bound at once: the first made room for the last.
  silent.clear();
  for (size_t i = 0; i <= AttachServer::kMaxWaiting; ++i) silent.push_back(std::make_unique<AttachedEnd>(server));
  server.Service();
  EXPECT_FALSE(silent.front()->Read());
  for (size_t i = 1; i < silent.size(); ++i) EXPECT_TRUE(silent[i]->Read()) << i;
  silent.back()->Hello();
  server.Service();
  EXPECT_EQ(server.Attached(), 2u);
}

// A door too busy to read (the shell on its own terminal) past the
// connections' seconds: what they said meanwhile counts, however many
// have something to be read at once.
TEST(AttachServer, AHelloThatCameWhileTheDoorWasBusyCounts) {
  FakeClock clock;
  AttachServer server(clock, 1);
  std::vector<std::unique_ptr<AttachedEnd>> attached, asking;
  for (int i = 0; i < 8; ++i) {
    attached.push_back(std::make_unique<AttachedEnd>(server));
    attached.back()->Hello();
  }
  server.Service();
  ASSERT_EQ(server.Attached(), 8u);
  for (int i = 0; i < 28; ++i) asking.push_back(std::make_unique<AttachedEnd>(server));
  clock.Advance(AttachServer::kHelloMs + 1000);
  for (auto& a : attached) a->Key('x');
  for (auto& q : asking) q->Hello(wire::kQuery);
  server.Service();
  for (auto& q : asking) {
    EXPECT_FALSE(q->Read());
    EXPECT_EQ(q->All(Type::kFacts).size(), 1u);
  }
  EXPECT_EQ(server.Attached(), 8u);
}

// A connection whose other end another user made: SO_PEERCRED names that
// user whatever the directory allowed. The other end is made by a child
// that has become nobody and hands it over.
TEST(AttachServer, RefusesEveryOtherUserThanItsOwnAndRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  int chan[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, chan), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) _exit(11);
    char cbuf[CMSG_SPACE(sizeof(int))] = {};
    char byte = 'x';
    iovec iov{&byte, 1};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = cbuf;
    msg.msg_controllen = sizeof cbuf;
    cmsghdr* cm = CMSG_FIRSTHDR(&msg);
    cm->cmsg_level = SOL_SOCKET;
    cm->cmsg_type = SCM_RIGHTS;
    cm->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(cm), &sv[0], sizeof(int));
    if (sendmsg(chan[1], &msg, 0) != 1) _exit(12);
    close(sv[0]);
    // What the door says to nobody, passed back whole.
    char said[512];
    ssize_t got = 0, n;
    while ((n = read(sv[1], said + got, sizeof said - got)) > 0) got += n;
    if (write(chan[1], said, static_cast<size_t>(got)) != got) _exit(13);
    _exit(0);
  }
  close(chan[1]);
  char cbuf[CMSG_SPACE(sizeof(int))] = {};
  char byte;
  iovec iov{&byte, 1};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = cbuf;
  msg.msg_controllen = sizeof cbuf;
  ASSERT_EQ(recvmsg(chan[0], &msg, 0), 1);
  int theirs = -1;
  std::memcpy(&theirs, CMSG_DATA(CMSG_FIRSTHDR(&msg)), sizeof(int));

  FakeClock clock;
  AttachServer server(clock, 6);
  server.Adopt(theirs);
  AttachedEnd mine(server);  // root's own connection, for comparison
  mine.Hello();
  server.Service();
  EXPECT_EQ(server.Attached(), 1u);
  std::string said(512, '\0');
  ssize_t n = 0, got;
  while ((got = read(chan[0], said.data() + n, said.size() - n)) > 0) n += got;
  said.resize(static_cast<size_t>(n));
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  wire::Reader reader;
  reader.Push(said);
  auto m = reader.Next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->type, Type::kRefused);
  EXPECT_EQ(m->payload, "node 6 may be attached to only by the user it runs as and by root");
  EXPECT_FALSE(reader.Next());
  close(chan[0]);
}

}  // namespace
}  // namespace pf
