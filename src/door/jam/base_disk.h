// A JAM base on disk, shared with the sysop's tosser: its files opened
// through the file services, and its lock taken the way tossers take it.
//
// The lock is an exclusive lock on the first byte of the .jhr; whoever
// writes to any of the base's files holds it, and the door holds it while
// it reads too, since a tosser's scan rewrites headers in place when it
// marks them sent. Tossers try for it without waiting and try again a
// second later, giving up after some tries; so the door holds it only for
// one append or one read of a bounded batch, and when it cannot have the
// lock within its own bound it gives up rather than keep a caller waiting.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "door/jam/base.h"
#include "platform/files/files_span.h"
#include "platform/machine/clock.h"

namespace tw::jam {

constexpr int kLockRetryMs = 50;  // between tries for a base's lock

class DiskBase {
 public:
  // The base whose files are `path` with .jhr, .jdt, .jdx and .jlr. With
  // kCreate, the files missing are created empty (an empty header file is
  // a new base); with kExisting, the .jhr, .jdt and .jdx must be there.
  // Throws pf::DosError.
  DiskBase(std::string_view path, pf::SpanFile::Mode mode);

  // Takes the lock, trying again every kLockRetryMs on the clock until
  // bound_ms have passed since the first try; false when it was not had.
  bool Lock(pf::Clock& clock, int bound_ms);
  void Unlock();
  bool locked() const { return locked_; }

  Files& files() { return files_; }
  const std::string& path() const { return path_; }

 private:
  class Disk final : public Files {
   public:
    std::unique_ptr<pf::SpanFile> part[3];
    uint64_t Size(Part p) override { return part[Slot(p)]->Size(); }
    std::string Read(Part p, uint64_t offset, size_t n) override { return part[Slot(p)]->ReadAt(offset, n); }
    void Write(Part p, uint64_t offset, std::string_view b) override { part[Slot(p)]->WriteAt(offset, b); }
    void Truncate(Part p, uint64_t size) override { part[Slot(p)]->Truncate(size); }

   private:
    static size_t Slot(Part p) { return static_cast<size_t>(p); }
  };
  std::string path_;
  Disk files_;
  bool locked_ = false;
};

// One append under the lock (creating the base when it is missing): the
// message's number, or none when the lock was not had within bound_ms.
// Throws pf::DosError and BaseError.
std::optional<uint32_t> AppendToBase(std::string_view path, const MessageHeader& header, std::string_view text,
                                     uint32_t now, pf::Clock& clock, int bound_ms, Layout layout = Layout::kPlain);

// The fixed header and the header file's size, read under the lock: all a
// reader needs to tell whether anything changed since it last looked, from
// one file. None when the lock was not had within bound_ms; a base that is
// not there yet is a Peek of nothing, and a header file without a fixed
// header (too short, not JAM) one without `fixed`. Throws pf::DosError.
struct Peek {
  bool there = false;
  std::optional<FixedHeader> fixed;
  uint64_t size = 0;
};
std::optional<Peek> PeekBase(std::string_view path, pf::Clock& clock, int bound_ms);

// One batch read under the lock: none when the lock was not had within
// bound_ms. A base that is not there yet has no messages. Throws
// pf::DosError and BaseError.
std::optional<Batch> ReadBaseAfter(std::string_view path, uint32_t after, const Limits& limits, pf::Clock& clock,
                                   int bound_ms);

}  // namespace tw::jam
