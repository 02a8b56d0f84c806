// Drives the sysop console on the terminal named by TACKWALL_CONSOLE for the
// end-to-end console test. Commands come one a line on standard input, each
// answered by one line on standard output:
//   paint        draw the test picture; "painted"
//   change       one cell changed, painted again; "changed"
//   rows-off     rows 24 and 25 blanked (no status rows), painted; "rows off"
//   status-rows F N  the screen told its status rows are N from row F, painted; "status rows F N"
//   keys N       read keys until N have come (or 3 s of silence); "keys c1 c2 ..."
//   flush        drop the keys waiting; "flushed"
//   suspend      "suspended"      resume   "resumed"
//   close        "closed"         term     the door is sent SIGTERM
// After each command and before its answer, the title sequence ESC ] 2 ;
// command BEL goes to the terminal, so the test knows that everything the
// command drew has been read once it sees that.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/console/console.h"
#include "platform/console/screen.h"

namespace {

void Picture(pf::LocalScreen& s) {
  s.PutText(1, 1, "Hello", pf::PackAttribute(14, 1));              // yellow on blue
  s.PutText(2, 10, "\xDA\xC4\xC4\xBF", pf::PackAttribute(10, 0));  // bright green frame top
  s.PutText(3, 10, "\xB3\xB0\xDB\xB3", pf::PackAttribute(10, 0));
  s.PutText(4, 1, "grey", pf::PackAttribute(7, 0));
  s.PutText(5, 5, "Blink", pf::PackAttribute(16 + 12, 0));       // blinking bright red
  s.PutText(6, 1, "\x01\x18\xE1\xFE", pf::PackAttribute(0, 7));  // black on grey
  s.PutText(7, 1, "cyan", pf::PackAttribute(3, 6));              // cyan on brown
  s.PutText(25, 80, "X", pf::PackAttribute(15, 4));              // the last cell: white on red
  s.SetCursor(10, 20);
}

std::string ReadKeys(pf::Console& console, int want) {
  std::string out = "keys";
  int got = 0;
  while (got < want) {
    for (std::string k; got < want && !(k = console.ReadKey()).empty(); ++got) {
      out += " " + std::to_string(pf::KeyCode(k));
    }
    if (got >= want) break;
    pollfd p{console.PollFd(), POLLIN, 0};
    if (poll(&p, 1, 3000) <= 0) break;  // the test sent no more
  }
  return out;
}

}  // namespace

int main() {
  const char* tty = std::getenv("TACKWALL_CONSOLE");
  auto console = pf::OpenSysopConsole(tty, pf::LineDevices{}).console;
  if (!console->Present()) {
    std::cout << "headless" << std::endl;
    return 2;
  }
  int marks = open(tty, O_WRONLY | O_NOCTTY);
  pf::LocalScreen screen;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string answer;
    if (line == "paint") {
      Picture(screen);
      console->Paint(screen);
      answer = "painted";
    } else if (line == "change") {
      screen.PutText(1, 1, "J", pf::PackAttribute(14, 1));
      screen.ShowCursor(false);
      console->Paint(screen);
      answer = "changed";
    } else if (line == "rows-off") {
      screen.PutText(25, 80, " ", pf::PackAttribute(7, 0));
      console->Paint(screen);
      answer = "rows off";
    } else if (line.rfind("status-rows ", 0) == 0) {
      int first = 0, count = 0;
      std::sscanf(line.c_str(), "status-rows %d %d", &first, &count);
      screen.SetStatusRows(first, count);
      console->Paint(screen);
      answer = "status rows " + std::to_string(screen.StatusFirst()) + " " + std::to_string(screen.StatusCount());
    } else if (line.rfind("keys ", 0) == 0) {
      answer = ReadKeys(*console, std::stoi(line.substr(5)));
    } else if (line == "flush") {
      console->FlushKeys();
      answer = console->Pending() ? "flushed 1" : "flushed 0";
    } else if (line == "suspend") {
      console->Suspend();
      answer = "suspended";
    } else if (line == "resume") {
      console->Resume();
      answer = "resumed";
    } else if (line == "close") {
      console->Close();
      console->Close();
      answer = "closed";
    } else if (line == "term") {
      raise(SIGTERM);
      answer = "still alive";
    }
    std::string mark = "\033]2;" + line + "\a";
    if (write(marks, mark.data(), mark.size()) < 0) return 3;
    std::cout << answer << std::endl;
  }
  return 0;
}
