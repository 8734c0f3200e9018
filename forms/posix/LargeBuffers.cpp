// Large buffers on whole transparent huge pages, where the kernel gives them on request, paged
// in ahead of their first writes by a helper thread.
#include "forms/LargeBuffers.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace forms {
namespace {
constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Smaller buffers are paged in by their first writes alone: a helper thread would not pay.
constexpr std::size_t kPagedAheadBytes = std::size_t{4} << 20;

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
        }) {}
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

// The helpers still alive, by their buffer's address.
class PagingTable {
 public:
  void Start(char* data, std::size_t bytes) {
    auto helper = std::make_unique<PagingAhead>(data, bytes);
    const std::lock_guard lock(mutex_);
    helpers_[data] = std::move(helper);
  }
  // Ends the buffer's helper, if it has one, before the memory goes back.
  void Stop(void* data) {
    std::unique_ptr<PagingAhead> helper;
    {
      const std::lock_guard lock(mutex_);
      const auto found = helpers_.find(data);
      if (found == helpers_.end()) return;
      helper = std::move(found->second);
      helpers_.erase(found);
    }
  }

 private:
  std::mutex mutex_;
  std::map<void*, std::unique_ptr<PagingAhead>> helpers_;
};

// Never destroyed: a buffer may be freed while the program's statics are being destroyed.
PagingTable& Helpers() {
  static auto* table = new PagingTable;
  return *table;
}
}  // namespace

void* AllocateLargeBuffer(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(-1) - kLargePage) throw std::bad_alloc();
  const std::size_t whole = WholePages(bytes);
  auto* data = static_cast<char*>(std::aligned_alloc(kLargePage, whole));
  if (!data) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  ::madvise(data, whole, MADV_HUGEPAGE);
#endif
  if (whole >= kPagedAheadBytes && std::thread::hardware_concurrency() > 1) {
    try {
      Helpers().Start(data, whole);
    } catch (const std::exception&) {
      // No thread to spare: the buffer's own writes page it in.
    }
  }
  return data;
}

void FreeLargeBuffer(void* data) noexcept {
  Helpers().Stop(data);
  std::free(data);
}

}  // namespace forms
