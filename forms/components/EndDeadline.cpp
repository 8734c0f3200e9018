// A watch on its own thread: it sleeps until the deadline or the end, whichever comes first.
#include "forms/components/EndDeadline.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace forms {

EndDeadline::EndDeadline(std::chrono::milliseconds most, int status) {
  try {
    watch_ = std::thread([this, most, status] {
      std::unique_lock lock(mutex_);
      if (over_.wait_for(lock, most, [this] { return done_; })) return;
      // Nothing of the program's is left to run: what it wrote goes out, and it ends.
      std::fflush(nullptr);
      std::_Exit(status);
    });
  } catch (const std::system_error&) {
    // Without a thread the end is simply waited for.
  }
}

EndDeadline::~EndDeadline() {
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  over_.notify_all();
  if (watch_.joinable()) watch_.join();
}

}  // namespace forms
