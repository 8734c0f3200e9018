// A gate that work on another thread passes step by step, as far as the test lets it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace forms::test {

class StepGate {
 public:
  // Lets the steps numbered below `steps` (from 0) through.
  void Allow(int steps) {
    {
      const std::lock_guard lock(mutex_);
      allowed_ = steps;
    }
    changed_.notify_all();
  }
  // How many steps have been taken.
  int Taken() {
    const std::lock_guard lock(mutex_);
    return taken_;
  }

  // Waits at most `most` until `steps` steps are let through.
  void WaitUntilAllowed(int steps, std::chrono::milliseconds most) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, most, [&] { return allowed_ >= steps; });
  }

  // Waits until step `step` is let through, then counts it taken.
  void Take(int step) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return step < allowed_; });
    ++taken_;
  }
  // Waits until the step after the last one taken is let through, and takes it.
  void TakeNext() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return taken_ < allowed_; });
    ++taken_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int allowed_ = 0;
  int taken_ = 0;
};

}  // namespace forms::test
