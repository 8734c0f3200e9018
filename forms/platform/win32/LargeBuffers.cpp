// Large buffers on Windows: large pages there need a privilege ordinary users lack, so large
// buffers are ordinary pages, committed straight from the system, which hands them out zeroed
// and pages them in on first touch.
#include "forms/LargeBuffers.h"

#include <windows.h>

namespace forms {

void* AllocateLargeBuffer(std::size_t bytes) {
  void* data =
      ::VirtualAlloc(nullptr, bytes > 0 ? bytes : 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!data) throw std::bad_alloc();
  return data;
}

// Pages are kept: giving part of a committed region back would leave pages that fault when
// touched, where the POSIX version reads zero.
char* ReleaseLargeBufferPages(char* from, char*) noexcept { return from; }

void FreeLargeBuffer(void* data) noexcept {
  if (data) ::VirtualFree(data, 0, MEM_RELEASE);
}

}  // namespace forms
