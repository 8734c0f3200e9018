// Large buffers: a file read whole, a decoded picture, a rendering over a whole screen. Where
// the system backs memory with large pages on request, such a buffer is placed on whole large
// pages: a 24-megapixel picture would otherwise take thousands of small page faults on first
// touch, which on some machines cost more than its decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace forms {

// Buffers from this size on are large ones.
inline constexpr std::size_t kLargeBufferBytes = std::size_t{1} << 20;

// Memory for `bytes`, zero-filled, aligned and padded to whole large pages where the system
// has them, and not handed on to child processes (which only ever start other programs).
// Where it can, the system also starts paging the memory in on another core, from the start
// on, so a buffer written from front to back (a file read into it, a picture decoded into it
// row by row) meets memory that is already there. Throws std::bad_alloc. Free it with
// FreeLargeBuffer.
void* AllocateLargeBuffer(std::size_t bytes);
void FreeLargeBuffer(void* data) noexcept;

// Gives the memory of the whole large pages between `from` and `to`, inside one large buffer
// and no longer needed, back to the system where it can; they read as zero if touched again.
// Returns where the memory given back ends (`to` rounded down to a page), or `from` where
// nothing was given back: the next call may start there.
char* ReleaseLargeBufferPages(char* from, char* to) noexcept;

// An allocator that places large blocks with AllocateLargeBuffer and small ones as usual.
template <typename T>
struct LargeBufferAllocator {
  using value_type = T;

  LargeBufferAllocator() = default;
  template <typename U>
  LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = count * sizeof(T);
    return static_cast<T*>(bytes >= kLargeBufferBytes ? AllocateLargeBuffer(bytes)
                                                      : ::operator new(bytes));
  }
  void deallocate(T* data, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (bytes >= kLargeBufferBytes) {
      FreeLargeBuffer(data);
    } else {
      ::operator delete(data);
    }
  }

  // Elements made without a value are left as they are: a buffer about to be overwritten is
  // not cleared first, which would page all of it in at once.
  template <typename U>
  void construct(U* element) noexcept(noexcept(U())) {
    ::new (static_cast<void*>(element)) U;
  }
  template <typename U, typename... Args>
  void construct(U* element, Args&&... args) {
    ::new (static_cast<void*>(element)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  friend bool operator==(const LargeBufferAllocator&, const LargeBufferAllocator<U>&) {
    return true;
  }
};

// A file's bytes, read whole.
using ByteBuffer = std::vector<std::uint8_t, LargeBufferAllocator<std::uint8_t>>;

}  // namespace forms
