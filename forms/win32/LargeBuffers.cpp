// Large buffers on Windows: large pages there need a privilege ordinary users lack, so the
// hint is dropped.
#include "forms/LargeBuffers.h"

namespace forms {

void AdviseLargeBuffer(void*, std::size_t) {}

}  // namespace forms
