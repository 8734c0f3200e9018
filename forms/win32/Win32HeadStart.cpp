// The Win32 backend's head start: the screen's size for a picture's head start. It shows no
// starting cover: the program's first window is on the screen a few milliseconds after the
// start, with no toolkit to wait for.
#include "forms/components/HeadStart.h"
#include "forms/win32/Win32Backend.h"

namespace forms {
namespace {

class Win32HeadStart : public IHeadStart {
 public:
  Size PrimaryScreenPixels() override {
    return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
};

}  // namespace

IHeadStart* backend::HeadStart() {
  static Win32HeadStart headStart;
  return &headStart;
}

}  // namespace forms
