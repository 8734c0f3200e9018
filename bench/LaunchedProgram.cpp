/*
 * Runs programs as child processes for the benchmarks, either held open while they are measured or
 * timed to their end. Both ways go through Spawn, which forks and executes with the output
 * discarded. A LaunchedProgram owns a temporary folder and at most one tracked process id:
 * construction fills the folder, Start launches from it, and Close must come after the memory
 * reading, since it reaps the process and forgets its id.
 */
#include "LaunchedProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace bench {
namespace {

std::filesystem::path FreshFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

pid_t Spawn(const std::vector<std::string>& command, const std::filesystem::path& folder) {
  // The pointers borrow from command, which must outlive execv; the closing null is the end marker
  // execv needs.
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // The child leaves through _exit, so it neither runs the parent's exit handlers nor flushes its
  // copied stdio buffers. The parent learns of a failed chdir (126) or execv (127) only from the
  // wait status.
  if (pid == 0) {
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

bool WaitFor(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // A match also reaps the child. Polling every 5 ms bounds the wait, which a plain waitpid
    // cannot do.
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

LaunchedProgram::LaunchedProgram(const ProgramSetup& setup)
    : folder_(FreshFolder()), arguments_(setup.arguments) {
  copy_ = setup.installed ? setup.program : folder_ / setup.program.filename();
  if (!setup.installed) std::filesystem::copy_file(setup.program, copy_);
  if (setup.settings) {
    std::ofstream(folder_ / "orvanta.ini", std::ios::binary) << *setup.settings;
  }
}

LaunchedProgram::~LaunchedProgram() {
  Close();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void LaunchedProgram::Start() {
  std::vector<std::string> command = {copy_.string()};
  command.insert(command.end(), arguments_.begin(), arguments_.end());
  pid_ = Spawn(command, folder_);
}

std::optional<long> LaunchedProgram::PeakResidentKiB() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // For "VmHWM:   5120 kB", substr(6) drops the label and stol skips the blanks and stops at the
    // unit, giving 5120.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

void LaunchedProgram::Close() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!WaitFor(pid_, std::chrono::seconds(10))) {
    ::kill(pid_, SIGKILL);
    WaitFor(pid_, std::chrono::seconds(10));
  }
  // Makes a second Close, such as the destructor's, do nothing rather than signal an id the system
  // may have reused.
  pid_ = -1;
}

double RunToEnd(const std::vector<std::string>& command) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = Spawn(command, {});
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("failed: " + command.front());
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace bench
