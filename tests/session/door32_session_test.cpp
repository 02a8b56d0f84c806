// Sessions started from a DOOR32.SYS: the line its comm type and handle
// choose (and /FD over them), and a whole session that leaves the file as
// the BBS wrote it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "board/app.h"
#include "door/door.h"
#include "door/text.h"
#include "session/board_session.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

std::string Door32(const std::string& comm_type, const std::string& handle, const std::string& end = "\n") {
  std::string out;
  for (const std::string& l : {comm_type, handle, std::string("38400"), std::string("Synchronet  3.20a"),
                               std::string("42"), std::string("Jane Caller"), std::string("Janey"), std::string("50"),
                               std::string("60"), std::string("1"), std::string("3")})
    out += l + end;
  return out;
}

struct LineCase {
  const char* what;
  std::string comm_type, handle, switches;
  bool opened;  // a line was asked for (else the session is local)
  bool fossil, stdio;
  int fd;
};

TEST(Door32Session, TheLineFromTheCommTypeTheHandleAndTheSwitch) {
  const LineCase cases[] = {
      {"telnet on a descriptor", "2", "7", "", true, false, false, 7},
      {"telnet on descriptor 0", "2", "0", "", true, false, false, 0},
      {"telnet without a handle", "2", "-1", "", true, false, true, -1},
      {"serial on a descriptor", "1", "4", "", true, false, false, 4},
      {"serial without a handle", "1", "-1", "", true, false, false, -1},
      {"local", "0", "0", "", false, false, false, -1},
      {"/FD over a handle", "2", "7", " /FD", true, true, false, 7},
      {"/FD over a missing handle", "2", "-1", " /fd", true, true, true, -1},
      {"/FD over comm type 0", "0", "0", " /FD", true, true, false, -1},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Harness h;
    dir.Write("door.cfg", "door32.sys\r\nTest BBS\r\nPat\r\nSysop\r\n");
    dir.Write("door32.sys", Door32(c.comm_type, c.handle));
    DoorSession& s = h.Start("door.cfg" + c.switches);
    EXPECT_EQ(s.format, tw::DropFormat::kDoor32Sys);
    EXPECT_EQ(s.line.LocalMode, c.opened ? 0 : 1);
    EXPECT_EQ(s.line.LineOpened, c.opened);
    if (!c.opened) {
      EXPECT_TRUE(h.opener->requests.empty());
      continue;
    }
    ASSERT_EQ(h.opener->requests.size(), 1u);
    const pf::LineRequest& r = h.opener->requests[0];
    EXPECT_EQ(r.port, 1);
    EXPECT_EQ(r.fossil, c.fossil);
    EXPECT_EQ(r.stdio, c.stdio);
    EXPECT_EQ(r.fd, c.fd);
    EXPECT_EQ(Cells(h.machine.screen, 24, 1, 9), "3 (38400)");
  }
}

// A handle written as no plain number reaches the opener as it was written,
// to be refused there (or passed over for TACKWALL_COM1 or /FD); at the
// re-initialisation of an idle line too.
TEST(Door32Session, AHandleThatIsNoNumberIsAskedForAsWritten) {
  for (const char* switches : {"", " /FD"}) {
    SCOPED_TRACE(switches);
    TempDir dir;
    Harness h;
    dir.Write("door.cfg", "door32.sys\r\nTest BBS\r\nPat\r\nSysop\r\n");
    dir.Write("door32.sys", Door32("2", "3x"));
    DoorSession& s = h.Start(std::string("door.cfg") + switches);
    int32_t last_key = s.supervision.LastKeySecond;
    h.clock.Advance(51 * 1000);
    DoorCheckTime(s, last_key);
    ASSERT_EQ(h.opener->requests.size(), 2u);
    for (const pf::LineRequest& r : h.opener->requests) {
      EXPECT_EQ(r.bad_fd, std::optional<std::string>("3x"));
      EXPECT_EQ(r.fd, -1);
      EXPECT_FALSE(r.stdio);
      EXPECT_EQ(r.fossil, *switches != '\0');
    }
  }
}

// The re-initialisation of an idle line asks for the same line again.
TEST(Door32Session, TheLineIsOpenedAgainAsItWasChosen) {
  TempDir dir;
  Harness h;
  dir.Write("door.cfg", "door32.sys\r\nTest BBS\r\nPat\r\nSysop\r\n");
  dir.Write("DOOR32.SYS", Door32("2", "9", "\r\n"));
  DoorSession& s = h.Start("door.cfg");
  int32_t last_key = s.supervision.LastKeySecond;
  h.clock.Advance(51 * 1000);
  DoorCheckTime(s, last_key);
  ASSERT_EQ(h.opener->requests.size(), 2u);
  EXPECT_EQ(h.opener->requests[1].fd, 9);
  EXPECT_FALSE(h.opener->requests[1].stdio);
}

// A whole session: the caller answers the probe, goes through the title
// screen and quits. DOOR32.SYS is not written back, and the end says
// nothing of it.
TEST(Door32Session, AWholeSessionLeavesTheFileAsTheBbsWroteIt) {
  TempDir dir;
  Harness h;
  dir.Write("SETUP.DAT", "\r\n\r\n\r\nY\r\n");
  dir.Write("door.cfg", "node1/door32.sys\r\nTest BBS\r\nPat\r\nSysop\r\n");
  const std::string drop = Door32("2", "5", "\r\n") + "extra\r\n";
  dir.Write("node1/door32.sys", drop);
  h.line->Wait(1).Receive(E("[1;1R")).Wait(1).Receive("\r").Wait(1).Receive("q").Wait(1).Receive("\r");
  h.machine.command_tail = "door.cfg";
  EXPECT_EQ(RunBoardProgram(h.machine), 0);
  EXPECT_EQ(dir.Read("node1/door32.sys"), drop);
  EXPECT_FALSE(dir.Exists("DFRAME.ERR"));
  EXPECT_NE(h.line->Sent().find("Make your selection"), std::string::npos);
  EXPECT_NE(h.line->Sent().find("Thank you for using"), std::string::npos);
  EXPECT_EQ(h.line->Sent().find("Keyboard timeout"), std::string::npos);
  EXPECT_EQ(h.line->Sent().find("Error writing"), std::string::npos);
  EXPECT_EQ(h.keys->Painted().RowText(20).find("Error writing System File!!"), std::string::npos);
}

}  // namespace
}  // namespace tw::test
