// The descriptor line, the null line and the line's signal handling.
//
// Reads never block: a byte is read only when poll() says the descriptor has
// one, so descriptors the BBS handed over keep the file flags it gave them.
// Writes are unbuffered: Send hands every byte to the kernel before it
// returns, and when the kernel's buffer is full it waits in poll() for room.
//
// The carrier: on a tty with modem lines it is DCD. On everything else it is
// present until the peer hangs up, which shows as POLLHUP or POLLERR, end of
// file, EIO (the pty master closed), ECONNRESET or EPIPE. A hang-up is for
// good; a DCD drop lasts as long as DCD is down. SIGHUP counts as a hang-up of
// every line. With the carrier gone DataWaiting answers no, as the serial
// driver did, while the bytes received before a hang-up stay readable through
// ReadByte.
#include "platform/line_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

namespace pf {

namespace {

volatile std::sig_atomic_t g_hangup_signal = 0;
// The signal also makes this pipe readable, so a SIGHUP that arrives just
// before a wait begins still ends the wait (a flag alone would be seen only
// when the wait times out).
int g_hangup_pipe[2] = {-1, -1};

// The pipe never takes descriptors 0 to 2: when the door was started with
// one of them closed, that number stays free (a closed standard input is not
// a caller). Without a pipe, the flag and the interrupted wait still work.
void MakeHangUpPipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  for (int& fd : fds) {
    if (fd > 2) continue;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
  }
  if (fds[0] < 0 || fds[1] < 0) {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
    return;
  }
  g_hangup_pipe[0] = fds[0];
  g_hangup_pipe[1] = fds[1];
}

void OnHangUpSignal(int) {
  g_hangup_signal = 1;
  if (g_hangup_pipe[1] >= 0) {
    const int saved = errno;
    [[maybe_unused]] ssize_t n = ::write(g_hangup_pipe[1], "h", 1);
    errno = saved;
  }
}

constexpr size_t kReadChunk = 512;
// Bytes still taken from the kernel after a hang-up, and at most thrown away
// by one FlushInput.
constexpr size_t kMaxBuffered = 64 * 1024;
// While Send waits for room it looks at the carrier this often.
constexpr int kSendRecheckMs = 1000;

bool IsSocket(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// A pipe open for writing only: poll() never finds it readable, and reports
// POLLERR once its last reader has gone.
bool IsWriteOnlyPipe(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) == O_WRONLY;
}

speed_t BaudFor(long speed) {
  switch (speed) {
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return B0;  // not a speed the tty knows: keep the one set
  }
}

// Raw 8-bit mode: no echo, no line editing, no CR/LF translation either way,
// no signal characters, eight data bits, the receiver on. Reads return as
// soon as one byte is there (VMIN 1, VTIME 0); they are only made when poll()
// says a byte is there, so a read of 0 always means end of file.
//
// CLOCAL is cleared on a tty with modem lines: DCD then matters to the
// kernel too, so a carrier drop hangs the tty up and wakes a Send that waits
// for room (for instance behind a held RTS/CTS or XOFF). On a tty without
// modem lines CLOCAL is set, since there is no DCD to wait for. HUPCL is
// always cleared: closing the port never drops DTR, so the re-initialisation
// of an idle line does not hang up the caller.
void MakeRaw(termios& t, long speed, int handshake, bool modem_lines) {
  t.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXOFF | IXANY | INPCK | IMAXBEL);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB | HUPCL | CRTSCTS);
  t.c_cflag |= CS8 | CREAD;
  if (modem_lines) {
    t.c_cflag &= ~CLOCAL;
  } else {
    t.c_cflag |= CLOCAL;
  }
  if (handshake & 1) t.c_iflag |= IXON | IXOFF;
  if (handshake & 2) t.c_cflag |= CRTSCTS;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (speed_t baud = BaudFor(speed); speed != 0 && baud != B0) {
    cfsetispeed(&t, baud);
    cfsetospeed(&t, baud);
  }
}

class NullLine final : public Line {
 public:
  bool DataWaiting() override { return false; }
  int ReadByte() override { return -1; }
  void Send(std::string_view) override {}
  bool CarrierLost() override { return false; }
  void FlushInput() override {}
  bool Pending() const override { return false; }
  int PollFd() const override { return -1; }
  bool CarrierEvent() const override { return false; }
  void ClearCarrierEvent() override {}
  void Close() override {}
};

class FdLine final : public Line {
 public:
  explicit FdLine(DescriptorLineSetup setup);
  ~FdLine() override { Close(); }
  FdLine(const FdLine&) = delete;
  FdLine& operator=(const FdLine&) = delete;

  bool DataWaiting() override;
  int ReadByte() override;
  void Send(std::string_view text) override;
  bool CarrierLost() override;
  void FlushInput() override;
  bool Pending() const override { return pos_ < in_.size(); }
  int PollFd() const override { return closed_ || hung_up_ ? -1 : rfd_; }
  int HangUpFd() const override { return closed_ || hung_up_ || !watch_write_ ? -1 : wfd_; }
  std::vector<int> Descriptors() const override { return {rfd_, wfd_}; }
  bool CarrierEvent() const override { return event_; }
  void ClearCarrierEvent() override { event_ = false; }
  void Close() override;

 private:
  enum class Got { kBytes, kNothing, kEnd };
  struct SavedTty {
    int fd;
    termios original;
  };

  void TakeTty(int fd, long speed, int handshake);
  // True (raising the event) when the carrier is known to be gone: a hang-up
  // found earlier, SIGHUP, or DCD down.
  bool Gone();
  // Takes what the kernel has received into the buffer, finding a hang-up
  // on the way.
  void Fill();
  Got ReadOnce();
  // A write side of its own (standard output beside standard input) that
  // the peer has left.
  void CheckWriteSide();
  // False when the carrier went while waiting.
  bool WaitWritable();
  void HangUp();

  int rfd_, wfd_;
  bool owns_;
  bool read_socket_, write_socket_;
  // The write side is a pipe of its own, watched while waiting for input so
  // that a caller who stops reading is noticed at once, not at the next
  // pass of the input loop.
  bool watch_write_;
  ModemProbe probe_;
  int modem_fd_ = -1;  // the descriptor whose DCD is the carrier, -1 for none
  std::vector<SavedTty> saved_;
  std::string in_;
  size_t pos_ = 0;
  bool hung_up_ = false, event_ = false, closed_ = false;
};

FdLine::FdLine(DescriptorLineSetup setup)
    : rfd_(setup.read_fd),
      wfd_(setup.write_fd),
      owns_(setup.owns_fds),
      read_socket_(IsSocket(setup.read_fd)),
      write_socket_(IsSocket(setup.write_fd)),
      watch_write_(setup.write_fd != setup.read_fd && IsWriteOnlyPipe(setup.write_fd)),
      probe_(setup.probe ? std::move(setup.probe) : ModemProbe(ProbeModemLines)) {
  for (int fd : {rfd_, wfd_}) {
    if (fd >= 0 && modem_fd_ < 0 && probe_(fd) != ModemState::kNoModemLines) modem_fd_ = fd;
  }
  if (setup.take_tty) {
    TakeTty(rfd_, setup.speed, setup.handshake);
    if (wfd_ != rfd_) TakeTty(wfd_, setup.speed, setup.handshake);
  }
}

void FdLine::TakeTty(int fd, long speed, int handshake) {
  termios t{};
  if (fd < 0 || !isatty(fd) || tcgetattr(fd, &t) != 0) return;
  saved_.push_back({fd, t});
  MakeRaw(t, speed, handshake, probe_(fd) != ModemState::kNoModemLines);
  tcsetattr(fd, TCSANOW, &t);
}

void FdLine::Close() {
  if (closed_) return;
  closed_ = true;
  // In reverse, so that when both descriptors are one tty it ends with the
  // settings it had before the line took it.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    termios t = it->original;
    t.c_cflag &= ~HUPCL;
    tcsetattr(it->fd, TCSANOW, &t);
  }
  saved_.clear();
  if (owns_) {
    if (rfd_ >= 0) close(rfd_);
    if (wfd_ >= 0 && wfd_ != rfd_) close(wfd_);
  }
  in_.clear();
  pos_ = 0;
}

void FdLine::HangUp() {
  event_ = true;
  if (hung_up_) return;
  hung_up_ = true;
  // What the kernel still holds arrived before the hang-up: keep it readable.
  while (rfd_ >= 0 && in_.size() - pos_ < kMaxBuffered) {
    pollfd p{rfd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN) || ReadOnce() != Got::kBytes) break;
  }
}

bool FdLine::Gone() {
  if (!hung_up_ && g_hangup_signal) HangUp();
  if (hung_up_) {
    event_ = true;
    return true;
  }
  if (modem_fd_ >= 0 && probe_(modem_fd_) != ModemState::kCarrier) {
    event_ = true;
    return true;
  }
  return false;
}

FdLine::Got FdLine::ReadOnce() {
  char buf[kReadChunk];
  ssize_t n = read_socket_ ? recv(rfd_, buf, sizeof buf, MSG_DONTWAIT) : read(rfd_, buf, sizeof buf);
  if (n > 0) {
    in_.append(buf, static_cast<size_t>(n));
    return Got::kBytes;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Got::kNothing;
  return Got::kEnd;  // end of file, EIO, ECONNRESET, ...
}

void FdLine::Fill() {
  if (hung_up_ || rfd_ < 0) return;
  if (pos_ == in_.size()) {
    in_.clear();
    pos_ = 0;
  }
  pollfd p{rfd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return;  // nothing yet, or a signal: the next call looks again
  if (p.revents & POLLIN) {
    Got got = ReadOnce();
    if (got == Got::kEnd) return HangUp();
  }
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) HangUp();
}

void FdLine::CheckWriteSide() {
  if (hung_up_ || wfd_ < 0 || wfd_ == rfd_) return;
  pollfd p{wfd_, POLLOUT, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) HangUp();
}

bool FdLine::DataWaiting() {
  if (closed_ || Gone()) return false;
  if (Pending()) return true;
  Fill();
  CheckWriteSide();
  return !hung_up_ && Pending();
}

int FdLine::ReadByte() {
  if (closed_) return -1;
  bool gone = Gone();
  if (!Pending() && !gone) Fill();
  if (!Pending()) return -1;
  return static_cast<unsigned char>(in_[pos_++]);
}

bool FdLine::CarrierLost() {
  if (closed_) return false;
  if (Gone()) return true;
  Fill();
  CheckWriteSide();
  return hung_up_;
}

void FdLine::FlushInput() {
  in_.clear();
  pos_ = 0;
  if (closed_ || hung_up_ || rfd_ < 0) return;
  size_t dropped = 0;
  while (dropped < kMaxBuffered && !hung_up_) {
    pollfd p{rfd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    if (p.revents & POLLIN) {
      Got got = ReadOnce();
      if (got == Got::kEnd) HangUp();
      if (got != Got::kBytes) break;
    } else {
      HangUp();
    }
    dropped += in_.size();
    in_.clear();
  }
  in_.clear();
}

bool FdLine::WaitWritable() {
  for (;;) {
    pollfd p{wfd_, POLLOUT, 0};
    int r = poll(&p, 1, kSendRecheckMs);
    if (r > 0) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        HangUp();
        return false;
      }
      if (p.revents & POLLOUT) return true;
    } else if (r < 0 && errno != EINTR) {
      HangUp();
      return false;
    }
    if (Gone()) return false;  // SIGHUP or DCD down while waiting
  }
}

void FdLine::Send(std::string_view text) {
  if (closed_ || wfd_ < 0 || Gone()) return;
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write_socket_ ? send(wfd_, p, left, MSG_NOSIGNAL | MSG_DONTWAIT) : write(wfd_, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      if (Gone()) return;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitWritable()) return;
    } else {
      return HangUp();  // EPIPE, EIO, ECONNRESET, ...
    }
  }
}

}  // namespace

ModemState ProbeModemLines(int fd) {
  int bits = 0;
  if (ioctl(fd, TIOCMGET, &bits) != 0) return ModemState::kNoModemLines;
  return (bits & TIOCM_CAR) ? ModemState::kCarrier : ModemState::kNoCarrier;
}

std::unique_ptr<Line> MakeDescriptorLine(DescriptorLineSetup setup) {
  return std::make_unique<FdLine>(std::move(setup));
}

std::unique_ptr<Line> MakeNullLine() { return std::make_unique<NullLine>(); }

bool HangUpSignalled() { return g_hangup_signal != 0; }

int HangUpSignalFd() { return g_hangup_pipe[0]; }

void InstallLineSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);

  if (g_hangup_pipe[0] < 0) MakeHangUpPipe();
  // No SA_RESTART: a wait in poll() or write() ends at once and looks at the
  // carrier. SIGTERM (a BBS that kills its door after the caller has gone,
  // a service manager stopping the node) ends the session the same way: the
  // drop file written back and the terminals given back.
  struct sigaction hangup {};
  hangup.sa_handler = OnHangUpSignal;
  sigemptyset(&hangup.sa_mask);
  hangup.sa_flags = 0;
  sigaction(SIGHUP, &hangup, nullptr);
  sigaction(SIGTERM, &hangup, nullptr);
}

}  // namespace pf
