// The sysop console on a real terminal through ncurses: the local screen is
// painted cell by cell with each code page 437 byte shown as its Unicode
// character, and the keyboard is decoded into DOS key strings.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/console/keys.h"
#include "platform/console/terminal_text.h"
#include "platform/line/line_devices.h"

// Last: the library's names stay functions, not macros.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace pf {

static_assert(curses_key::kDown == KEY_DOWN && curses_key::kUp == KEY_UP && curses_key::kLeft == KEY_LEFT &&
              curses_key::kRight == KEY_RIGHT && curses_key::kHome == KEY_HOME && curses_key::kEnd == KEY_END);
static_assert(curses_key::kBackspace == KEY_BACKSPACE && curses_key::kEnter == KEY_ENTER && curses_key::kF0 == KEY_F0 &&
              curses_key::kResize == KEY_RESIZE && curses_key::kBackTab == KEY_BTAB);
static_assert(curses_key::kDelete == KEY_DC && curses_key::kInsert == KEY_IC && curses_key::kPgDn == KEY_NPAGE &&
              curses_key::kPgUp == KEY_PPAGE);
static_assert(curses_key::kA1 == KEY_A1 && curses_key::kA3 == KEY_A3 && curses_key::kB2 == KEY_B2 &&
              curses_key::kC1 == KEY_C1 && curses_key::kC3 == KEY_C3);

namespace {

// ---- Giving the terminal back on every way out -------------------------
//
// The console terminal's modes as they were before curses took it, and what
// leaves the keypad and alternate-screen modes, kept where a signal handler
// can use them: only tcsetattr and write run there.

struct EmergencyRestore {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  termios modes{};
  char leave[128] = {};
  size_t leave_len = 0;
};
EmergencyRestore g_restore;

constexpr std::array<int, 5> kFatalSignals = {SIGTERM, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS};
std::array<struct sigaction, kFatalSignals.size()> g_previous{};
std::array<bool, kFatalSignals.size()> g_caught{};

void RestoreTerminalNow() {
  if (!g_restore.armed) return;
  g_restore.armed = 0;
  tcsetattr(g_restore.fd, TCSANOW, &g_restore.modes);
  static constexpr char kReset[] = "\033[0m\033[?25h";
  ssize_t ignored = write(g_restore.fd, kReset, sizeof kReset - 1);
  if (g_restore.leave_len > 0) ignored = write(g_restore.fd, g_restore.leave, g_restore.leave_len);
  (void)ignored;
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  RestoreTerminalNow();
  // The signal then takes its course as it would have without the console:
  // the action it had before (the default one unless someone else set one).
  for (size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (kFatalSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  }
  // A fault comes back by itself when the faulting instruction runs again.
  bool fault = (sig == SIGSEGV || sig == SIGBUS) && info != nullptr && info->si_code > 0;
  if (!fault) raise(sig);
}

void RestoreAtExit() { RestoreTerminalNow(); }

void CatchFatalSignals() {
  static bool at_exit = false;
  if (!at_exit) {
    std::atexit(RestoreAtExit);
    at_exit = true;
  }
  struct sigaction sa {};
  sa.sa_sigaction = OnFatalSignal;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], nullptr, &g_previous[i]);
    // A signal the door ignores stays ignored, and one it handles itself
    // (SIGTERM ends a session as a hang-up does) stays its own: only a
    // fault, or a signal that would otherwise kill the door where it stands,
    // gives the terminal back first.
    const int sig = kFatalSignals[i];
    const bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGABRT;
    const bool has_handler = (g_previous[i].sa_flags & SA_SIGINFO) || g_previous[i].sa_handler != SIG_DFL;
    g_caught[i] = g_previous[i].sa_handler != SIG_IGN && (fault || !has_handler);
    if (g_caught[i]) sigaction(kFatalSignals[i], &sa, nullptr);
  }
}

void ReleaseFatalSignals() {
  for (size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (!g_caught[i]) continue;
    struct sigaction now {};
    sigaction(kFatalSignals[i], nullptr, &now);
    // Put the old action back unless someone replaced ours meanwhile.
    if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == OnFatalSignal) {
      sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    }
    g_caught[i] = false;
  }
}

void AddLeaveString(const char* capability) {
  char* s = tigetstr(capability);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
  size_t n = std::strlen(s);
  if (g_restore.leave_len + n > sizeof g_restore.leave) return;
  std::memcpy(g_restore.leave + g_restore.leave_len, s, n);
  g_restore.leave_len += n;
}

// ---- Characters and colours -------------------------------------------

// Curses numbers its colours as the terminal does (screen.h).
static_assert(COLOR_BLACK == 0 && COLOR_RED == 1 && COLOR_GREEN == 2 && COLOR_YELLOW == 3 && COLOR_BLUE == 4 &&
              COLOR_MAGENTA == 5 && COLOR_CYAN == 6 && COLOR_WHITE == 7);

// Key sequences terminals send whatever their terminfo entry says: cursor
// keys in normal as well as application mode, the VT220 editing keys, the
// function keys of the VT100, of the Linux console and of older xterms. Each
// is added unless the entry already gives the sequence a meaning.
struct ExtraKey {
  const char* sequence;
  int key;
};
constexpr ExtraKey kExtraKeys[] = {
    {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT},   {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},      {"\033OB", KEY_DOWN},   {"\033OC", KEY_RIGHT},   {"\033OD", KEY_LEFT},
    {"\033[H", KEY_HOME},    {"\033[F", KEY_END},    {"\033OH", KEY_HOME},    {"\033OF", KEY_END},
    {"\033[1~", KEY_HOME},   {"\033[4~", KEY_END},   {"\033[7~", KEY_HOME},   {"\033[8~", KEY_END},
    {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},    {"\033[5~", KEY_PPAGE},  {"\033[6~", KEY_NPAGE},
    {"\033OP", KEY_F(1)},    {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)},  {"\033[14~", KEY_F(4)},
    {"\033[[A", KEY_F(1)},   {"\033[[B", KEY_F(2)},  {"\033[[C", KEY_F(3)},   {"\033[[D", KEY_F(4)},
    {"\033[[E", KEY_F(5)},   {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)},  {"\033[18~", KEY_F(7)},
    {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)},
    {"\033[24~", KEY_F(12)},
};

class CursesConsole final : public Console {
 public:
  CursesConsole(SCREEN* screen, FILE* out, FILE* in, bool own_files)
      : screen_(screen), out_(out), in_(in), own_files_(own_files), device_(DeviceOfFd(fileno(out))) {
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    for (const ExtraKey& k : kExtraKeys) {
      if (key_defined(k.sequence) == 0) define_key(k.sequence, k.key);
    }
    SetUpColours();
  }
  ~CursesConsole() override { Close(); }

  bool Present() const override { return true; }

  void Paint(const LocalScreen& screen) override {
    if (closed_) return;
    status_first_ = screen.StatusFirst();
    status_count_ = screen.StatusCount();
    if (!suspended_) {
      const int top = TopRowFor(StatusRowsUp([&](int r, int c) { return screen.At(r, c); }));
      if (top != top_) {
        top_ = top;
        all_stale_ = true;
      }
    }
    for (int r = 0; r < LocalScreen::kRows; ++r) {
      for (int c = 0; c < LocalScreen::kCols; ++c) {
        Cell cell = screen.At(r + 1, c + 1);
        Cell& was = shown_[r * LocalScreen::kCols + c];
        if (!all_stale_ && cell == was) continue;
        was = cell;
        if (!suspended_) Draw(r, c, cell);
      }
    }
    cursor_row_ = screen.CursorRow();
    cursor_col_ = screen.CursorCol();
    cursor_visible_ = screen.CursorVisible();
    printed_ = screen.LastPrinted();
    if (suspended_) return;  // drawn in full when the terminal comes back
    all_stale_ = false;
    PlaceCursor();
    wrefresh(stdscr);
  }

  std::string ReadKey() override {
    if (closed_ || suspended_) return {};
    Drain();
    return decoder_.Take();
  }

  bool Pending() const override { return decoder_.Ready(); }

  int PollFd() const override { return closed_ ? -1 : fileno(in_); }

  void FlushKeys() override {
    if (closed_) return;
    if (!suspended_) flushinp();
    decoder_.Clear();
  }

  void Suspend() override {
    if (closed_ || suspended_) return;
    def_prog_mode();
    endwin();
    suspended_ = true;
  }

  void Resume() override {
    if (closed_ || !suspended_) return;
    reset_prog_mode();
    suspended_ = false;
    RepaintAll();
  }

  void SetFarewell(const std::string& line) override { farewell_ = line; }

  bool OnTerminal(int fd) const override {
    const std::optional<DeviceId> other = DeviceOfFd(fd);
    return device_ && other && *device_ == *other;
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    if (!suspended_) endwin();
    WriteLastWords();
    delscreen(screen_);
    screen_ = nullptr;
    g_restore.armed = 0;
    ReleaseFatalSignals();
    if (own_files_) {
      std::fclose(out_);
      std::fclose(in_);
    }
  }

 private:
  void SetUpColours() {
    if (!has_colors() || start_color() == ERR) return;
    colours_ = COLORS >= 16 && COLOR_PAIRS >= 16 * 8 ? 16 : 8;
    int combinations = colours_ * 8;
    if (COLOR_PAIRS > combinations) {
      pair_base_ = 1;
    } else if (COLOR_PAIRS == combinations) {
      // One pair short: grey on black becomes pair 0, which the library
      // is told to paint that way.
      pair_zero_ = COLOR_WHITE;
      assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    } else {
      colours_ = 0;  // too few pairs: bold and reverse only
      return;
    }
    for (short bg = 0; bg < 8; ++bg) {
      for (short fg = 0; fg < colours_; ++fg) {
        short pair = PairOf(fg, bg);
        if (pair != 0) init_pair(pair, fg, bg);
      }
    }
  }

  short PairOf(int fg, int bg) const { return static_cast<short>(((bg * colours_ + fg) ^ pair_zero_) + pair_base_); }

  // The status rows (those the screen was last painted with) are up when they
  // hold anything: a character or a background other than black.
  template <typename CellAt>
  bool StatusRowsUp(CellAt at) const {
    for (int r = status_first_; r < status_first_ + status_count_; ++r) {
      for (int c = 1; c <= LocalScreen::kCols; ++c) {
        const Cell cell = at(r, c);
        if ((cell.ch != ' ' && cell.ch != 0) || (cell.attr & 0x70) != 0) return true;
      }
    }
    return false;
  }

  // The screen row shown on the terminal's first row. A terminal of fewer
  // than 25 rows keeps the status rows in view while they are up, the last
  // of them on its last row, and leaves out the rows that do not fit at the
  // top (row 1 on a 24-row terminal, with the status rows at 24 and 25);
  // otherwise it shows the screen from row 1, as much as fits.
  int TopRowFor(bool status_up) const {
    const int rows = getmaxy(stdscr);
    if (!status_up || rows < 1 || rows >= LocalScreen::kRows) return 1;
    return std::max(status_first_ + status_count_ - rows, 1);
  }

  void Draw(int row, int col, Cell cell) {
    row -= top_ - 1;                                                          // the terminal's row
    if (row < 0 || row >= getmaxy(stdscr) || col >= getmaxx(stdscr)) return;  // a small terminal shows what fits
    const auto [fg, bg, blink] = ColoursOf(cell.attr);
    attr_t a = blink ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (colours_ > 0) {
      int cfg = OtherColourOrder(fg);
      if (fg & 8) {
        if (colours_ == 16) {
          cfg += 8;
        } else {
          a |= A_BOLD;
        }
      }
      pair = PairOf(cfg, OtherColourOrder(bg));
    } else {
      if (fg & 8) a |= A_BOLD;
      if (bg != 0 && (fg & 7) == 0) a |= A_REVERSE;
    }
    wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
    cchar_t cc;
    setcchar(&cc, text, a, pair, nullptr);
    mvwadd_wch(stdscr, row, col, &cc);
  }

  void PlaceCursor() {
    int rows = getmaxy(stdscr), cols = getmaxx(stdscr);
    int r = std::min(std::max(cursor_row_, 1), LocalScreen::kRows) - top_;
    int c = std::min(std::max(cursor_col_, 1), LocalScreen::kCols) - 1;
    bool shown = cursor_visible_ && r >= 0 && r < rows && c < cols;
    wmove(stdscr, std::clamp(r, 0, std::max(rows - 1, 0)), std::min(c, cols - 1));
    int want = shown ? 1 : 0;
    if (want != cursor_state_) {
      curs_set(want);
      cursor_state_ = want;
    }
  }

  // Leaving curses brings back the terminal's own screen, and the door's
  // screen goes with it. The text the door printed last before ending
  // ("Returning you to DOS", "File not found  Aborting.......") is written
  // there as plain text, only it and nothing else of its row, and then the
  // farewell line, so that the sysop still reads why the door ended.
  void WriteLastWords() {
    std::string text;
    if (printed_.row >= 1 && printed_.row <= LocalScreen::kRows) {
      const Cell* row = &shown_[(printed_.row - 1) * LocalScreen::kCols];
      int from = std::max(printed_.from, 1), to = std::min(printed_.to, LocalScreen::kCols);
      while (from <= to && (row[from - 1].ch == ' ' || row[from - 1].ch == 0)) ++from;
      while (to >= from && (row[to - 1].ch == ' ' || row[to - 1].ch == 0)) --to;
      for (int c = from; c <= to; ++c) text += static_cast<char>(row[c - 1].ch);
      text = Cp437InLocale(text);
      if (!text.empty()) text += "\r\n";
    }
    if (!farewell_.empty()) text += farewell_ + "\r\n";
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
  }

  // Everything again from the copy of what was painted: after the shell or
  // a change of the terminal's size.
  void RepaintAll() {
    top_ = TopRowFor(StatusRowsUp([&](int r, int c) { return shown_[(r - 1) * LocalScreen::kCols + c - 1]; }));
    werase(stdscr);
    for (int r = 0; r < LocalScreen::kRows; ++r) {
      for (int c = 0; c < LocalScreen::kCols; ++c) Draw(r, c, shown_[r * LocalScreen::kCols + c]);
    }
    all_stale_ = false;
    cursor_state_ = -1;
    PlaceCursor();
    clearok(curscr, TRUE);
    wrefresh(stdscr);
  }

  // Everything the terminal has sent, into the decoder. The library hands
  // back a lone Esc only once the Esc wait has passed with nothing after it,
  // and an Esc that something did follow comes with that something in the
  // same drain, so what is still held at the end is Esc.
  void Drain() {
    wint_t ch = 0;
    for (;;) {
      int rc = wget_wch(stdscr, &ch);
      if (rc == ERR) break;
      if (rc == KEY_CODE_YES) {
        if (ch == KEY_RESIZE) {
          RepaintAll();
        } else {
          decoder_.PushKey(static_cast<int>(ch));
        }
      } else {
        decoder_.PushChar(static_cast<char32_t>(ch));
      }
    }
    decoder_.Flush();
  }

  SCREEN* screen_;
  FILE* out_;
  FILE* in_;
  bool own_files_;
  std::optional<DeviceId> device_;  // the terminal, by device
  KeyDecoder decoder_;
  std::array<Cell, LocalScreen::kRows * LocalScreen::kCols> shown_{};
  bool all_stale_ = true;
  int cursor_row_ = 1, cursor_col_ = 1;
  bool cursor_visible_ = true;
  int cursor_state_ = -1;
  LocalScreen::Printed printed_;  // where the text printed last was, as painted
  std::string farewell_;
  // The status rows, as the screen painted last told them (none before).
  int status_first_ = 1, status_count_ = 0;
  int top_ = 1;        // the screen row on the terminal's first row
  int colours_ = 0;    // 16, 8, or 0 for none
  int pair_base_ = 0;  // 1 when every combination has a pair of its own
  int pair_zero_ = 0;  // the combination that is pair 0 (grey on black), else 0
  bool suspended_ = false, closed_ = false;
};

class HeadlessConsole final : public Console {
 public:
  bool Present() const override { return false; }
  void Paint(const LocalScreen&) override {}
  std::string ReadKey() override { return {}; }
  bool Pending() const override { return false; }
  int PollFd() const override { return -1; }
  void FlushKeys() override {}
  void Suspend() override {}
  void Resume() override {}
  void Close() override {}
};

// Curses on the terminal of fd. With own_fd the descriptor is the console's
// to close; otherwise the terminal is the door's standard input and output.
std::unique_ptr<Console> OpenOn(int fd, bool own_fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) {
    if (own_fd) close(fd);
    return MakeHeadlessConsole();
  }
  ChooseUtf8CharacterType();

  FILE* out = stdout;
  FILE* in = stdin;
  if (own_fd) {
    int in_fd = dup(fd);
    out = fdopen(fd, "w");
    in = in_fd >= 0 ? fdopen(in_fd, "r") : nullptr;
    if (out == nullptr || in == nullptr) {
      if (out != nullptr) {
        std::fclose(out);
      } else {
        close(fd);
      }
      if (in != nullptr) {
        std::fclose(in);
      } else if (in_fd >= 0) {
        close(in_fd);
      }
      return MakeHeadlessConsole();
    }
  }

  // Caught before curses starts, so that the library keeps its hands off
  // SIGTERM and the terminal comes back the same way whatever ends the door.
  CatchFatalSignals();
  SCREEN* screen = newterm(nullptr, out, in);
  if (screen == nullptr) {
    ReleaseFatalSignals();
    if (own_fd) {
      std::fclose(out);
      std::fclose(in);
    }
    return MakeHeadlessConsole();
  }
  set_term(screen);
  g_restore.fd = fileno(out);
  g_restore.modes = modes;
  g_restore.leave_len = 0;
  AddLeaveString("rmkx");
  AddLeaveString("rmcup");
  auto console = std::make_unique<CursesConsole>(screen, out, in, own_fd);
  g_restore.armed = 1;
  return console;
}

}  // namespace

std::unique_ptr<Console> MakeHeadlessConsole() { return std::make_unique<HeadlessConsole>(); }

ConsoleChoice OpenSysopConsole(const char* console_env, const LineDevices& line) {
  ConsoleChoice choice;
  choice.console = MakeHeadlessConsole();
  const bool stderr_is_line = line.ContainsFd(STDERR_FILENO);
  auto say = [&](const std::string& why) {
    if (!stderr_is_line) choice.notice = "tackwall: " + why;
  };
  if (console_env != nullptr && *console_env != '\0') {
    const std::string named = console_env;
    if (named == "none") return choice;
    int fd = open(console_env, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      say("TACKWALL_CONSOLE=" + named + ": " + std::strerror(errno) + "; running without a sysop console");
      return choice;
    }
    // The descriptor opened, not the name, is compared: a name swapped for
    // another between a look and the opening changes nothing.
    std::optional<DeviceId> device = DeviceOfFd(fd);
    if (device && line.Contains(*device)) {
      close(fd);
      say("TACKWALL_CONSOLE=" + named + " is the caller's line (" + line.NameOf(*device) +
          "); running without a sysop console");
      return choice;
    }
    if (!isatty(fd)) {
      close(fd);
      say("TACKWALL_CONSOLE=" + named + ": not a terminal; running without a sysop console");
      return choice;
    }
    choice.console = OpenOn(fd, true);
    choice.device = device;
    return choice;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return choice;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    std::optional<DeviceId> device = DeviceOfFd(fd);
    if (!device || !line.Contains(*device)) continue;
    // /FD gives the door's own terminal to the caller as a matter of course;
    // any other name of the caller's line on it is worth a word.
    const std::string name = line.NameOf(*device);
    if (name != "/FD") say("the door's terminal is the caller's line (" + name + "); running without a sysop console");
    return choice;
  }
  choice.console = OpenOn(STDOUT_FILENO, false);
  choice.device = DeviceOfFd(STDOUT_FILENO);
  return choice;
}

}  // namespace pf
