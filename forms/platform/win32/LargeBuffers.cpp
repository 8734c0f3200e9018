// Large buffers on Windows: large pages there need a privilege ordinary users lack, so large
// buffers are ordinary memory.
#include "forms/LargeBuffers.h"

namespace forms {

void* AllocateLargeBuffer(std::size_t bytes) { return ::operator new(bytes); }

void FreeLargeBuffer(void* data) noexcept { ::operator delete(data); }

}  // namespace forms
