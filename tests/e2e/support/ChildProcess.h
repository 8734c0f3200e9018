// A started program: its pid, its output captured to files, and a bounded wait for its end.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/Poll.h"

namespace forms::e2e {

struct ExitStatus {
  bool exited = false;  // ended through exit(); otherwise killed by `signal`
  int code = 0;
  int signal = 0;

  bool ExitedWithZero() const { return exited && code == 0; }
  std::string ToString() const;
};

// A change to the environment a child starts with: the variable set to `value`, or removed
// when there is none.
struct EnvironmentChange {
  std::string name;
  std::optional<std::string> value;
};

// A limit the child starts under, as `ulimit` sets it (soft and hard alike).
struct ResourceLimit {
  int resource;  // RLIMIT_NOFILE, RLIMIT_AS, RLIMIT_FSIZE
  rlim_t value;
};

class ChildProcess {
 public:
  // Runs `argv[0]` (a path) with `argv` in `working_folder`, stdout and stderr to the given
  // files, and the environment of the test with `changes` made to it. Throws when the
  // program cannot be started.
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& working_folder,
               const std::filesystem::path& stdout_file, const std::filesystem::path& stderr_file,
               const std::vector<EnvironmentChange>& changes = {},
               const std::vector<ResourceLimit>& limits = {});
  // Kills the process if it is still running and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool IsRunning();
  void Signal(int signal) const;
  // nullopt when the process is still running after `timeout`.
  std::optional<ExitStatus> WaitForExit(Millis timeout = kExitTimeout);
  // SIGTERM, then SIGKILL when it does not end in time.
  void Stop();
  // The same for the process group it leads (a session it started: a compositor, a window
  // manager with its panel): the group's other members may outlive its leader for a moment,
  // and get no reprieve.
  void StopGroup();

 private:
  bool Reap(int options);

  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
};

}  // namespace forms::e2e
