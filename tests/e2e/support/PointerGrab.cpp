// The free-pointer probe: a grab of our own, released at once.
#include "support/PointerGrab.h"

namespace forms::e2e {

::testing::AssertionResult WaitUntilPointerFree(const XConnection& x, Millis timeout) {
  int last = GrabSuccess;
  const bool free = PollUntil(timeout, [&] {
    last =
        XGrabPointer(x.get(), x.Root(), False, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
    if (last != GrabSuccess) return false;
    XUngrabPointer(x.get(), CurrentTime);
    x.Sync();
    return true;
  });
  if (free) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the pointer stays grabbed (XGrabPointer status " << last << ")";
}

}  // namespace forms::e2e
