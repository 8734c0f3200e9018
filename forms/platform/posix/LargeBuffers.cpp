// Large buffers on mappings of their own: whole transparent huge pages where the kernel gives
// them on request, paged in ahead of their first writes by a helper thread, and left out of
// child processes.
#include "forms/LargeBuffers.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace forms {
namespace {
constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Smaller buffers are paged in by their first writes alone: in large pages that is a few
// faults, and a helper thread would not pay. A screen-sized raster (8 MB at 1920x1080) thus
// fills as its rows come, and never holds all its memory beside a progressive picture's
// coefficients, which are given back as its rows are made.
constexpr std::size_t kPagedAheadBytes = std::size_t{16} << 20;

std::size_t WholePages(std::size_t bytes) {
  return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

// A helper thread that pages a buffer in, one large page after the other, until it reaches the
// end or the buffer is freed. Paging in writes nothing: the buffer's owner may already be
// writing to it.
class PagingAhead {
 public:
  PagingAhead(char* data, std::size_t bytes)
      : thread_([this, data, bytes] {
          for (std::size_t done = 0; done < bytes && !stop_.load(std::memory_order_relaxed);
               done += kLargePage) {
#ifdef MADV_POPULATE_WRITE
            if (::madvise(data + done, kLargePage, MADV_POPULATE_WRITE) != 0) break;
#else
            (void)data;
            break;
#endif
          }
        }) {
  }
  ~PagingAhead() {
    stop_.store(true, std::memory_order_relaxed);
    thread_.join();
  }
  PagingAhead(const PagingAhead&) = delete;
  PagingAhead& operator=(const PagingAhead&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: it starts once stop_ exists
};

// Every large buffer alive, by its address: its mapping's size and its helper, if it has one.
class BufferTable {
 public:
  void Add(char* data, std::size_t bytes, std::unique_ptr<PagingAhead> helper) {
    const std::lock_guard lock(mutex_);
    buffers_[data] = {bytes, std::move(helper)};
  }
  // Takes the buffer out, with its helper (ended when the result goes); its size, or 0 for an
  // address that is no large buffer.
  std::size_t Remove(void* data) {
    Entry entry;
    {
      const std::lock_guard lock(mutex_);
      const auto found = buffers_.find(data);
      if (found == buffers_.end()) return 0;
      entry = std::move(found->second);
      buffers_.erase(found);
    }
    return entry.bytes;
  }

 private:
  struct Entry {
    std::size_t bytes = 0;
    std::unique_ptr<PagingAhead> helper;
  };
  std::mutex mutex_;
  std::map<void*, Entry> buffers_;
};

// Never destroyed: a buffer may be freed while the program's statics are being destroyed.
BufferTable& Buffers() {
  static auto* table = new BufferTable;
  return *table;
}

// A private anonymous mapping of `bytes` (whole large pages) starting on a large page.
char* MapAligned(std::size_t bytes) {
  const std::size_t reserved = bytes + kLargePage;
  void* mapped =
      ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  char* const start = static_cast<char*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  char* const data = start + (kLargePage - address % kLargePage) % kLargePage;
  if (data > start) ::munmap(start, static_cast<std::size_t>(data - start));
  char* const end = data + bytes;
  if (end < start + reserved) ::munmap(end, static_cast<std::size_t>(start + reserved - end));
  return data;
}
}  // namespace

void* AllocateLargeBuffer(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(-1) / 2) throw std::bad_alloc();
  const std::size_t whole = WholePages(bytes);
  char* const data = MapAligned(whole);
#ifdef MADV_HUGEPAGE
  ::madvise(data, whole, MADV_HUGEPAGE);
#endif
  // A child process only ever starts another program (the session bus's autolaunch, for
  // one). Sharing these pages with it would make every write to them copy a whole large page
  // until it does, in the middle of a picture's decoding.
  ::madvise(data, whole, MADV_DONTFORK);
  std::unique_ptr<PagingAhead> helper;
  try {
    if (whole >= kPagedAheadBytes && std::thread::hardware_concurrency() > 1) {
      helper = std::make_unique<PagingAhead>(data, whole);
    }
  } catch (const std::exception&) {
    // No thread to spare: the buffer's own writes page it in.
  }
  try {
    Buffers().Add(data, whole, std::move(helper));  // a failed Add has ended the helper
  } catch (...) {
    ::munmap(data, whole);
    throw std::bad_alloc();
  }
  return data;
}

char* ReleaseLargeBufferPages(char* from, char* to) noexcept {
  const auto page = [](char* at, std::uintptr_t roundUp) {
    return reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(at) + roundUp) / kLargePage *
                                   kLargePage);
  };
  char* const start = page(from, kLargePage - 1);
  char* const end = page(to, 0);
  if (end <= start) return from;
  ::madvise(start, static_cast<std::size_t>(end - start), MADV_DONTNEED);
  return end;
}

void FreeLargeBuffer(void* data) noexcept {
  if (!data) return;
  const std::size_t bytes = Buffers().Remove(data);  // ends its helper first
  if (bytes) ::munmap(data, bytes);
}

}  // namespace forms
