// Text files of lines, appended lines and whole files of bytes, each read no
// further than its reader takes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/files/files.h"
#include "platform/files/files_internal.h"

namespace pf {

using files_detail::Create;
using files_detail::Fail;
using files_detail::Opened;
using files_detail::OpenRegular;
using files_detail::RefuseSize;
using files_detail::Resolved;
using files_detail::ResolveForUse;

namespace {

constexpr int kCtrlZ = 0x1A;

// Reads up to `most` bytes into out; the errno of a failed read, else 0.
int ReadUpTo(int fd, int64_t most, std::string& out) {
  char buf[65536];
  while (static_cast<int64_t>(out.size()) < most) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(sizeof buf, most - static_cast<int64_t>(out.size())));
    ssize_t n = ::read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return 0;
}

// An existing file opened for reading, refused when it is larger than `most`.
Opened OpenToRead(const Resolved& name, std::string_view dos_name, int64_t most, std::string_view op) {
  Opened f = OpenRegular(name, dos_name, O_RDONLY, Create::kNo, op);
  if (f.st.st_size > most) RefuseSize(name, dos_name, op, f.st.st_size, most);
  return f;
}

}  // namespace

TextReader::TextReader(std::string_view dos_name, int64_t most_bytes) : most_(most_bytes) {
  Resolved name = ResolveForUse(dos_name);
  path_ = name.path;
  dos_name_ = dos_name;
  Opened f = OpenToRead(name, dos_name, most_bytes, "open");
  f_ = ::fdopen(f.file.get(), "rb");
  if (f_ == nullptr) Fail(errno, name, "open", dos_name);
  f.file.release();  // the stream's now
}

TextReader::~TextReader() {
  if (f_ != nullptr) std::fclose(f_);
}

int TextReader::Get() {
  int c = getc_unlocked(f_);
  if (c == EOF && std::ferror(f_)) Fail(errno, Resolved{path_}, "read", path_);
  // A file that grows while it is read is not read past its bound either.
  if (c != EOF && ++taken_ > most_) files_detail::RefuseSize(Resolved{path_}, dos_name_, "read", taken_, most_);
  return c;
}

bool TextReader::Next(std::string& line) {
  line.clear();
  int c = Get();
  if (c == EOF) return false;
  for (;;) {
    switch (c) {
      case EOF:
      case '\n':
        return true;
      case '\r':
        c = Get();
        if (c != '\n' && c != EOF) {
          ungetc(c, f_);
          --taken_;
        }
        return true;
      case kCtrlZ: {
        // Ctrl-Z (one or more) as the last bytes of the file is the DOS end
        // of file, not text.
        size_t run = 0;
        while (c == kCtrlZ) {
          ++run;
          c = Get();
        }
        if (c == EOF) return !line.empty();
        line.append(run, static_cast<char>(kCtrlZ));
        continue;  // c is the byte after the run
      }
      default:
        line += static_cast<char>(c);
        c = Get();
    }
  }
}

bool TextReader::ReadLine(std::string& line) {
  if (has_ahead_) {
    has_ahead_ = false;
    line = std::move(ahead_);
    return true;
  }
  return Next(line);
}

std::string TextReader::ReadLineOrFail() {
  std::string line;
  if (!ReadLine(line))
    throw DosError(dos::kInputPastEnd, "read past the end of " + path_, 0, files_detail::SubjectOf({path_}, dos_name_));
  return line;
}

bool TextReader::AtEnd() {
  if (!has_ahead_) has_ahead_ = Next(ahead_);
  return !has_ahead_;
}

std::vector<std::string> ReadTextLines(std::string_view dos_name, int64_t most_bytes) {
  TextReader reader(dos_name, most_bytes);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

void AppendTextLine(std::string_view dos_name, std::string_view line) {
  Resolved name = ResolveForUse(dos_name);
  Opened f = OpenRegular(name, dos_name, O_WRONLY | O_APPEND, Create::kYes, "open for appending", 0644);
  std::string text(line);
  text += "\r\n";
  int err = files_detail::WriteAll(f.file.get(), text);
  if (::close(f.file.release()) != 0 && err == 0) err = errno;
  if (err != 0) Fail(err, name, "append to", dos_name);
}

std::string ReadFileBytes(std::string_view dos_name, int64_t most_bytes) {
  Resolved name = ResolveForUse(dos_name);
  // A read failure says "read" as it always has, a refusal of what the name
  // is too.
  Opened f = OpenToRead(name, dos_name, most_bytes, "read");
  std::string out;
  out.reserve(static_cast<size_t>(f.st.st_size));
  // One byte more than the bound shows a file grown past it since.
  if (int err = ReadUpTo(f.file.get(), most_bytes + 1, out)) Fail(err, name, "read", dos_name);
  if (static_cast<int64_t>(out.size()) > most_bytes)
    RefuseSize(name, dos_name, "read", std::max<int64_t>(f.st.st_size, most_bytes + 1), most_bytes);
  return out;
}

FileStart ReadFileStart(std::string_view dos_name, int64_t most_bytes) {
  Resolved name = ResolveForUse(dos_name);
  Opened f = OpenRegular(name, dos_name, O_RDONLY, Create::kNo, "read");
  FileStart start;
  start.size = f.st.st_size;
  start.bytes.reserve(static_cast<size_t>(std::min<int64_t>(f.st.st_size, most_bytes)));
  if (int err = ReadUpTo(f.file.get(), most_bytes, start.bytes)) Fail(err, name, "read", dos_name);
  start.size = std::max<int64_t>(start.size, static_cast<int64_t>(start.bytes.size()));
  return start;
}

}  // namespace pf
