// A program started for one measurement: copied into a fresh folder with its settings file
// (the program reads its settings beside itself), or an installed one run from that folder
// with its arguments; ended by a close request.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct ProgramSetup {
  std::filesystem::path program;
  std::optional<std::string> settings;  // orvanta.ini beside the copy; none: no file
  std::vector<std::string> arguments{};
  bool installed = false;  // run where it is (a system program), not from a fresh copy
};

class LaunchedProgram {
 public:
  explicit LaunchedProgram(const ProgramSetup& setup);  // copies; does not start yet
  ~LaunchedProgram();  // ends the program if it still runs, removes the folder
  LaunchedProgram(const LaunchedProgram&) = delete;
  LaunchedProgram& operator=(const LaunchedProgram&) = delete;

  void Start();
  // The most the process has held in memory so far (VmHWM), in KiB.
  std::optional<long> PeakResidentKiB() const;
  // SIGTERM (the program takes it as a close request), then waits; SIGKILL after 10 s.
  void Close();

 private:
  std::filesystem::path folder_;
  std::filesystem::path copy_;
  std::vector<std::string> arguments_;
  pid_t pid_ = -1;
};

// Runs a command to its end with its output discarded; returns the wall time in ms.
double RunToEnd(const std::vector<std::string>& command);

}  // namespace bench
