// The end of the program waits for no picture: once its windows are closed and its settings
// saved, what is left (destroying the forms and the pictures they hold) has a fixed time, past
// which the process ends as it is. A picture's decoding or drawing may be inside one long call
// (a toolkit's fill, a decoder's read from a slow disk) that nothing can interrupt.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace forms {

class EndDeadline {
 public:
  // From now on, the process ends with `status` after `most` unless this object is gone.
  EndDeadline(std::chrono::milliseconds most, int status);
  // The end came in time: nothing more happens.
  ~EndDeadline();
  EndDeadline(const EndDeadline&) = delete;
  EndDeadline& operator=(const EndDeadline&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable over_;
  bool done_ = false;  // guarded by mutex_
  std::thread watch_;  // last: it starts once everything above exists
};

}  // namespace forms
