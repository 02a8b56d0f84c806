// A JAM base on disk and its lock.
#include "door/jam/base_disk.h"

#include <algorithm>

#include "platform/files/files.h"

namespace tw::jam {

DiskBase::DiskBase(std::string_view path, pf::SpanFile::Mode mode) : path_(path) {
  const char* ext[] = {".jhr", ".jdt", ".jdx"};
  for (int i = 0; i < 3; ++i) files_.part[i] = std::make_unique<pf::SpanFile>(path_ + ext[i], mode);
  // Readers keep their places in the last-read file; the door keeps none,
  // but a base it begins has all four files, as tossers and readers expect.
  if (mode == pf::SpanFile::Mode::kCreate) pf::SpanFile(path_ + ".jlr", mode);
}

namespace {

// The lock of the header file's first byte, tried again every kLockRetryMs
// until bound_ms have passed since the first try.
bool LockWithin(pf::SpanFile& jhr, pf::Clock& clock, int bound_ms) {
  const int64_t start = clock.MonotonicMs();
  for (;;) {
    if (jhr.TryLock(0, 1)) return true;
    const int64_t left = start + bound_ms - clock.MonotonicMs();
    if (left <= 0) return false;
    clock.Sleep(static_cast<int>(std::min<int64_t>(left, kLockRetryMs)));
  }
}

}  // namespace

bool DiskBase::Lock(pf::Clock& clock, int bound_ms) {
  if (locked_) return true;
  return locked_ = LockWithin(*files_.part[0], clock, bound_ms);
}

void DiskBase::Unlock() {
  if (!locked_) return;
  locked_ = false;
  files_.part[0]->Unlock(0, 1);
}

namespace {

// The lock for the life of the object, once had.
class Held {
 public:
  Held(DiskBase& b, pf::Clock& clock, int bound_ms) : base_(b), had_(b.Lock(clock, bound_ms)) {}
  ~Held() {
    try {
      base_.Unlock();
    } catch (const pf::DosError&) {
      // Closing the files ends the lock as well.
    }
  }
  bool had() const { return had_; }

 private:
  DiskBase& base_;
  bool had_;
};

}  // namespace

std::optional<uint32_t> AppendToBase(std::string_view path, const MessageHeader& header, std::string_view text,
                                     uint32_t now, pf::Clock& clock, int bound_ms, Layout layout) {
  DiskBase base(path, pf::SpanFile::Mode::kCreate);
  Held lock(base, clock, bound_ms);
  if (!lock.had()) return std::nullopt;
  return Append(base.files(), header, text, now, layout);
}

std::optional<Peek> PeekBase(std::string_view path, pf::Clock& clock, int bound_ms) {
  Peek peek;
  const std::string jhr = std::string(path) + ".jhr";
  if (!pf::FileExists(jhr)) return peek;
  pf::SpanFile file(jhr, pf::SpanFile::Mode::kExisting);
  if (!LockWithin(file, clock, bound_ms)) return std::nullopt;
  peek.there = true;
  peek.size = file.Size();
  peek.fixed = DecodeFixedHeader(file.ReadAt(0, kFixedHeaderSize));
  file.Unlock(0, 1);
  return peek;
}

std::optional<Batch> ReadBaseAfter(std::string_view path, uint32_t after, const Limits& limits, pf::Clock& clock,
                                   int bound_ms) {
  if (!pf::FileExists(std::string(path) + ".jhr")) {
    Batch none;
    none.last = after;
    return none;
  }
  DiskBase base(path, pf::SpanFile::Mode::kExisting);
  Held lock(base, clock, bound_ms);
  if (!lock.had()) return std::nullopt;
  return ReadAfter(base.files(), after, limits);
}

}  // namespace tw::jam
