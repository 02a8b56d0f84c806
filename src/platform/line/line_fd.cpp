// The descriptor line, the null line and the line's signal handling.
//
// Reads never block: a byte is read only when poll() says the descriptor has
// one, so descriptors the BBS handed over keep the file flags it gave them.
// The door's wait polls the descriptor already: a read that cannot block
// anyway (a socket's, a descriptor's in non-blocking mode) takes the wait's
// answer, so a key costs the wait's poll and one read.
// At most kInputBound received bytes are held unread: beyond that the line
// takes nothing more from the kernel until the door has read some, so a
// flood is held back by the kernel's buffers and the peer's flow control,
// and nothing the door will read is thrown away.
//
// Writes never block either. What the kernel does not take at once is
// queued and goes out, in order, whenever there is room (the door's waits
// watch for it), so a caller who stops reading or holds the output with
// XOFF never stops the door: its time limit, idle time-out, carrier checks
// and the sysop's keys go on. A descriptor handed over in blocking mode is
// written through an opening of its own made non-blocking (or, where that
// cannot be had, in pieces small enough to fit once poll() finds room).
//
// The carrier: on a tty with modem lines it is DCD. On everything else it is
// present until the peer hangs up, which shows as POLLHUP or POLLERR, end of
// file, EIO (the pty master closed), ECONNRESET or EPIPE. A hang-up is for
// good; a DCD drop lasts as long as DCD is down. SIGHUP counts as a hang-up of
// every line. With the carrier gone DataWaiting answers no, as the serial
// driver did, while the bytes received before a hang-up stay readable through
// ReadByte.
#include "platform/line/line_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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
// The most received bytes held unread, and how few of them are left when
// the line reads the kernel's again (in one read, as many as there is room
// for): a flood costs a read per couple of kilobytes, not per byte.
constexpr size_t kInputBound = 4096;
constexpr size_t kRefillAt = kInputBound / 2;
// Bytes still taken from the kernel after a hang-up, and at most thrown away
// by one FlushInput.
constexpr size_t kMaxBuffered = 64 * 1024;
// Output gathered for received bytes still unread goes out at the latest
// when this much has come together.
constexpr size_t kGatherLimit = 8 * 1024;
// Queued output from which the door holds back from answering input.
constexpr size_t kOutputHeldAt = 16 * 1024;
// The room the output queue keeps once it is empty again: a large screen
// (the sysop's message) leaves none of its memory behind.
constexpr size_t kOutputRoomKept = 64 * 1024;
// A write to a blocking descriptor after poll() found room: a tty reports
// room once fewer than 256 bytes wait in it.
constexpr size_t kSafeChunk = 256;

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
  // Flow control belongs to real serial ports: to a pty's caller (a telnet
  // or ssh session behind the BBS) Ctrl-S and Ctrl-Q are keys like others.
  if ((handshake & 1) && modem_lines) t.c_iflag |= IXON | IXOFF;
  if ((handshake & 2) && modem_lines) t.c_cflag |= CRTSCTS;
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
  int PollFd() const override { return closed_ || hung_up_ || Unread() > kRefillAt ? -1 : rfd_; }
  void NoteReadable() override { readable_noted_ = reads_never_block_ && !closed_ && !hung_up_; }
  void FlushOutput() override;
  void GatherOutput() override { gather_ = true; }
  size_t QueuedOutput() const override { return out_.size() - out_head_; }
  uint64_t OutputTaken() const override { return taken_; }
  bool OutputHeld() const override { return QueuedOutput() >= kOutputHeldAt; }
  int WriteFd() const override { return closed_ || hung_up_ || QueuedOutput() == 0 ? -1 : wfd_; }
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
  Got ReadOnce(size_t most = kReadChunk);
  // A write side of its own (standard output beside standard input) that
  // the peer has left.
  void CheckWriteSide();
  void HangUp();
  size_t Unread() const { return in_.size() - pos_; }
  // The descriptor writes go through: wfd_ itself when it does not block
  // (a socket is written with MSG_DONTWAIT), else an opening of its own
  // in non-blocking mode, else none (then writes go in small pieces).
  void ChooseWriteDescriptor();
  // Hands the kernel what it takes of the queue.
  void Write();
  void DropOutput() {
    out_.clear();
    out_head_ = 0;
  }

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
  // Sent, not yet taken by the kernel: out_ from out_head_ on. What the
  // kernel took is cut off the front only once it is half the queue, so a
  // large screen written a little at a time is not moved for every piece.
  std::string out_;
  size_t out_head_ = 0;
  uint64_t taken_ = 0;
  int nonblocking_fd_ = -1;
  bool own_nonblocking_fd_ = false;
  bool refused_ = false;  // the kernel took no more at the last try
  bool gather_ = false;   // Send queues until FlushOutput (or the bound)
  // A read of rfd_ returns at once whatever it has (a socket read with
  // MSG_DONTWAIT, a descriptor in non-blocking mode).
  bool reads_never_block_ = false;
  // The wait's poll found rfd_ readable and not hung up since the line last
  // looked at it: the next Fill reads without a poll of its own.
  bool readable_noted_ = false;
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
  ChooseWriteDescriptor();
  const int read_flags = rfd_ >= 0 ? fcntl(rfd_, F_GETFL) : -1;
  reads_never_block_ = read_socket_ || (read_flags != -1 && (read_flags & O_NONBLOCK));
}

void FdLine::ChooseWriteDescriptor() {
  if (wfd_ < 0) return;
  const int flags = fcntl(wfd_, F_GETFL);
  if (write_socket_ || (flags != -1 && (flags & O_NONBLOCK))) {
    nonblocking_fd_ = wfd_;
    return;
  }
  // The descriptor's own flags are shared with the BBS that handed it over,
  // so they are left alone: a new opening of the same tty or pipe gets the
  // non-blocking mode instead.
  const std::string path = "/proc/self/fd/" + std::to_string(wfd_);
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  nonblocking_fd_ = fd;
  own_nonblocking_fd_ = true;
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
  readable_noted_ = false;
  // What the kernel takes now still goes; the rest is dropped (the door
  // drains the queue first where it can wait for it).
  Write();
  DropOutput();
  closed_ = true;
  if (own_nonblocking_fd_) close(nonblocking_fd_);
  nonblocking_fd_ = -1;
  own_nonblocking_fd_ = false;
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
  DropOutput();  // nothing more reaches the caller
  readable_noted_ = false;
  if (hung_up_) return;
  hung_up_ = true;
  // What the kernel still holds arrived before the hang-up: keep it readable.
  while (rfd_ >= 0 && Unread() < kMaxBuffered) {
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

FdLine::Got FdLine::ReadOnce(size_t most) {
  char buf[kInputBound];
  most = std::min(most, sizeof buf);
  ssize_t n = read_socket_ ? recv(rfd_, buf, most, MSG_DONTWAIT) : read(rfd_, buf, most);
  if (n > 0) {
    in_.append(buf, static_cast<size_t>(n));
    return Got::kBytes;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Got::kNothing;
  return Got::kEnd;  // end of file, EIO, ECONNRESET, ...
}

void FdLine::Fill() {
  if (hung_up_ || rfd_ < 0) return;
  if (pos_ > 0) {
    in_.erase(0, pos_);
    pos_ = 0;
  }
  if (in_.size() > kRefillAt) return;  // enough unread: the kernel holds the rest
  if (readable_noted_) {
    readable_noted_ = false;
    if (ReadOnce(kInputBound - in_.size()) == Got::kEnd) HangUp();
    return;
  }
  pollfd p{rfd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return;  // nothing yet, or a signal: the next call looks again
  if (p.revents & POLLIN) {
    Got got = ReadOnce(kInputBound - in_.size());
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
  // While enough received bytes wait to be read, the descriptor is looked
  // at again once they run low: a hang-up behind them is found then, as it
  // would be by a read.
  if (Unread() > kRefillAt) return false;
  Fill();
  CheckWriteSide();
  return hung_up_;
}

void FdLine::FlushInput() {
  in_.clear();
  pos_ = 0;
  readable_noted_ = false;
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

void FdLine::Send(std::string_view text) {
  if (closed_ || wfd_ < 0 || Gone()) return;
  out_.append(text);
  // Once the kernel has refused output, nothing more is tried until a wait
  // has found room; and output for bytes already received and still unread
  // goes out together with what they bring: one write for a burst of
  // typing, not one a key. A gathering line holds all it is sent until the
  // next flush in the same way.
  if (refused_ || ((gather_ || Pending()) && QueuedOutput() < kGatherLimit)) return;
  Write();
}

void FdLine::FlushOutput() {
  refused_ = false;
  Write();
}

void FdLine::Write() {
  while (QueuedOutput() > 0 && !closed_ && !hung_up_) {
    size_t chunk = QueuedOutput();
    if (nonblocking_fd_ < 0) {
      pollfd p{wfd_, POLLOUT, 0};
      if (poll(&p, 1, 0) <= 0) {
        refused_ = true;
        return;
      }
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return HangUp();
      chunk = std::min(chunk, kSafeChunk);
    }
    const int fd = nonblocking_fd_ >= 0 ? nonblocking_fd_ : wfd_;
    ssize_t n = write_socket_ ? send(fd, out_.data() + out_head_, chunk, MSG_NOSIGNAL | MSG_DONTWAIT)
                              : write(fd, out_.data() + out_head_, chunk);
    if (n > 0) {
      out_head_ += static_cast<size_t>(n);
      if (out_head_ == out_.size()) {
        DropOutput();
      } else if (out_head_ >= out_.size() / 2) {
        out_.erase(0, out_head_);
        out_head_ = 0;
      }
      taken_ += static_cast<uint64_t>(n);
    } else if (n < 0 && errno == EINTR) {
      if (Gone()) return;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      refused_ = true;  // the kernel's buffer is full: the door's waits watch for room
      return;
    } else {
      return HangUp();  // EPIPE, EIO, ECONNRESET, ...
    }
  }
  if (QueuedOutput() == 0 && out_.capacity() > kOutputRoomKept) std::string().swap(out_);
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
