// Child processes through fork and execv, reaped with waitpid.
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace forms::e2e {
namespace {

// Starts a program with fork and execve, sends its output to files and follows it until it is
// reaped. The constructor builds the argument and environment arrays in the parent, which leaves
// ExecChild only system calls to make in the child. Reap is the one place that fills status_; once
// it is set, Signal and the destructor leave the pid alone, since the system may give it to
// another process. IsRunning, and through it WaitForExit, Stop and StopGroup, learn of the end
// through Reap.
extern "C" char** environ;

// The test's environment with the changes made, as "NAME=value" strings.
std::vector<std::string> ChangedEnvironment(const std::vector<EnvironmentChange>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    const auto name = text.substr(0, text.find('='));
    bool changed = false;
    // An inherited variable named in a change is dropped whether it is to be set or removed; the
    // second loop adds back those with a value. With LANG set to C, "LANG=en" goes and "LANG=C" is
    // appended.
    for (const auto& change : changes) changed = changed || change.name == name;
    if (!changed) result.emplace_back(text);
  }
  for (const auto& change : changes) {
    if (change.value) result.push_back(change.name + "=" + *change.value);
  }
  return result;
}

[[noreturn]] void ExecChild(std::vector<char*>& args, std::vector<char*>& environment,
                            const std::filesystem::path& folder, const std::filesystem::path& out,
                            const std::filesystem::path& err,
                            const std::vector<ResourceLimit>& limits) {
  // Only async-signal-safe calls between fork and exec.
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null_fd = open("/dev/null", O_RDONLY);
  // After the fork, failures reach the parent only as an exit status: 126 here, 125 for a limit,
  // 127 for execve. The files are opened before chdir, so relative output paths start from the
  // test's folder.
  if (out_fd < 0 || err_fd < 0 || null_fd < 0 || chdir(folder.c_str()) != 0) _exit(126);
  dup2(null_fd, STDIN_FILENO);
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  // The program starts with the three standard descriptors only, as from a shell.
  for (const int fd : {out_fd, err_fd, null_fd}) {
    if (fd > STDERR_FILENO) close(fd);
  }
  // Set after the files are open, so a low RLIMIT_NOFILE cannot stop the redirection.
  for (const auto& limit : limits) {
    const rlimit value{limit.value, limit.value};
    if (setrlimit(limit.resource, &value) != 0) _exit(125);
  }
  execve(args[0], args.data(), environment.data());
  _exit(127);
}

}  // namespace

std::string ExitStatus::ToString() const {
  if (exited) return "exit status " + std::to_string(code);
  return "killed by signal " + std::to_string(signal);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& working_folder,
                           const std::filesystem::path& stdout_file,
                           const std::filesystem::path& stderr_file,
                           const std::vector<EnvironmentChange>& changes,
                           const std::vector<ResourceLimit>& limits) {
  // The char* arrays point into these strings, which must stay alive and unresized until the fork.
  std::vector<std::string> copies = argv;
  std::vector<char*> args;
  for (auto& arg : copies) args.push_back(arg.data());
  args.push_back(nullptr);
  std::vector<std::string> variables = ChangedEnvironment(changes);
  std::vector<char*> environment;
  for (auto& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid_ == 0) ExecChild(args, environment, working_folder, stdout_file, stderr_file, limits);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    Reap(0);
  }
}

bool ChildProcess::Reap(int options) {
  int raw = 0;
  pid_t result = 0;
  do {
    result = waitpid(pid_, &raw, options);
  } while (result < 0 && errno == EINTR);
  // With WNOHANG, waitpid returns 0 while the child still runs.
  if (result != pid_) return false;
  status_ = ExitStatus{WIFEXITED(raw) != 0, WIFEXITED(raw) ? WEXITSTATUS(raw) : 0,
                       WIFSIGNALED(raw) ? WTERMSIG(raw) : 0};
  return true;
}

bool ChildProcess::IsRunning() { return !status_ && !Reap(WNOHANG); }

void ChildProcess::Signal(int signal) const {
  if (!status_) kill(pid_, signal);
}

std::optional<ExitStatus> ChildProcess::WaitForExit(Millis timeout) {
  PollUntil(timeout, [this] { return !IsRunning(); });
  return status_;
}

void ChildProcess::Stop() {
  Signal(SIGTERM);
  if (!WaitForExit()) {
    Signal(SIGKILL);
    Reap(0);
  }
}

void ChildProcess::StopGroup() {
  const pid_t group = pid_;
  kill(-group, SIGTERM);
  if (!WaitForExit(Millis{5000})) kill(-group, SIGKILL);
  // Signal 0 sends nothing; it fails once no member of the group is left to signal.
  PollUntil(Millis{5000}, [&] { return kill(-group, 0) != 0; });
  kill(-group, SIGKILL);
}

}  // namespace forms::e2e
