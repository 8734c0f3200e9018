// One rendering of a graphic on a helper thread: its end, and the wait for it.
#include "forms/graphics/GraphicRendering.h"

namespace forms {

void GraphicRendering::Run() {
  try {
    Draw(*graphic_, cancelled_);
  } catch (...) {
    failed_ = true;  // the window's colour shows where the picture would be
  }
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  finished_.notify_all();
}

bool GraphicRendering::WaitUntilDone(std::optional<std::chrono::milliseconds> most) const {
  std::unique_lock lock(mutex_);
  if (most) return finished_.wait_for(lock, *most, [this] { return done_; });
  finished_.wait(lock, [this] { return done_; });
  return true;
}

}  // namespace forms
