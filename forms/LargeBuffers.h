// Large pixel buffers: a hint to the system that a fresh buffer of many megabytes will be
// written through, so it can back it with large pages. A 24-megapixel picture otherwise
// takes thousands of page faults on first touch, which cost more than its decoding on some
// machines.
#pragma once

#include <cstddef>

namespace forms {

// Call on memory that has been allocated but not yet touched; harmless anywhere else.
void AdviseLargeBuffer(void* data, std::size_t bytes);

}  // namespace forms
