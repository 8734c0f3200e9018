// Launching the program from a private folder and locating its windows by _NET_WM_PID.
#include "support/ProgramUnderTest.h"

#include <csignal>
#include <stdexcept>

#include "support/WindowQueries.h"

namespace forms::e2e {
namespace {

// Installs the program in a temporary folder, starts it from a second one and finds its windows
// through its pid. The constructor does all of this in its member initialisers, which end with the
// process being started. Later questions look afresh at the viewable windows of that pid, and the
// waits poll them. Output goes to two files in the working folder, which are read again for each
// failure message.
bool IsWindowsProgram(const std::filesystem::path& program) {
  return program.extension() == ".exe";
}

// Wine starts only files it recognises by name as programs, so the copy keeps the ".exe".
std::string CopiedName(const std::filesystem::path& program, const std::string& file_name) {
  // For a Windows program "orvanta" becomes "orvanta.exe", while "other.exe" stays as it is. The
  // comparison is case-sensitive, so "other.EXE" becomes "other.EXE.exe".
  if (!IsWindowsProgram(program) || std::filesystem::path(file_name).extension() == ".exe") {
    return file_name;
  }
  return file_name + ".exe";
}

std::filesystem::path Install(const TempFolder& folder, const std::filesystem::path& program,
                              const LaunchOptions& options) {
  if (!options.copy_program) {
    // Refused and not ignored, since the case would otherwise run without the files it relies on.
    // Files for the working folder are still allowed.
    if (options.prepare_folder || options.settings || !options.files.empty()) {
      throw std::invalid_argument("a program started where it is gets no files beside it");
    }
    return program;
  }
  // Runs before the copy, so that a mount it lays over the folder receives the files; one made
  // later would hide them.
  if (options.prepare_folder) options.prepare_folder(folder.path());
  const auto target = folder.path() / CopiedName(program, options.file_name);
  std::filesystem::copy_file(program, target);
  // The copy takes over the source's mode; the owner's rights are added to it so that the file can
  // be started even if the source was not executable.
  std::filesystem::permissions(target, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  // An empty text still writes an empty settings file; only nullopt leaves the file out.
  if (options.settings) folder.WriteFile("orvanta.ini", *options.settings);
  for (const auto& [name, bytes] : options.files) folder.WriteFile(name, bytes);
  return target;
}

// Wine's loader becomes the program's own process: the pid the tests hold is the one Wine puts
// in _NET_WM_PID.
std::vector<std::string> CommandLine(const std::filesystem::path& program,
                                     const std::filesystem::path& installed,
                                     const LaunchOptions& options) {
  if (IsWindowsProgram(program)) return {options.wine_loader, installed.string()};
  return {installed.string()};
}

// Hands back the folder it was given, so the files can be written inside the initialiser of
// process_, before the program starts. The result is valid only as long as that folder.
const TempFolder& Populated(const TempFolder& folder, const std::vector<NamedFile>& files) {
  for (const auto& [name, bytes] : files) folder.WriteFile(name, bytes);
  return folder;
}

}  // namespace

// Members are initialised in declaration order: both folders exist before process_ needs them, and
// process_ is destroyed before they are. The connection is held by reference and must outlive this
// object. For a program started in place, canonical() follows links: /usr/bin/orvanta linked to
// /opt/app/orvanta gives /opt/app.
ProgramUnderTest::ProgramUnderTest(const XConnection& x, const std::filesystem::path& program,
                                   const LaunchOptions& options)
    : x_(x),
      folder_("orvanta-e2e-app"),
      working_folder_("orvanta-e2e-cwd"),
      program_folder_(options.copy_program ? folder_.path()
                                           : std::filesystem::canonical(program).parent_path()),
      process_(CommandLine(program, Install(folder_, program, options), options),
               Populated(working_folder_, options.working_folder_files).path(),
               working_folder_.path() / "stdout.txt", working_folder_.path() / "stderr.txt",
               options.environment, options.limits) {}

std::string ProgramUnderTest::ErrorOutput() const {
  return ReadWholeFile(working_folder_.path() / "stderr.txt");
}

std::string ProgramUnderTest::Output() const {
  return "stdout:\n" + ReadWholeFile(working_folder_.path() / "stdout.txt") + "stderr:\n" +
         ReadWholeFile(working_folder_.path() / "stderr.txt");
}

bool ProgramUnderTest::IsDialog(Window window) const {
  const auto dialog = x_.GetAtom("_NET_WM_WINDOW_TYPE_DIALOG");
  for (unsigned long type : ListProperty(x_, window, "_NET_WM_WINDOW_TYPE")) {
    // One dialog entry among several types is enough to rule the window out as the main one.
    if (type == dialog) return true;
  }
  return false;
}

std::string ProgramUnderTest::Seen() const {
  return "\nwindows on the display:\n" + DescribeWindows(x_) + Output();
}

::testing::AssertionResult ProgramUnderTest::WaitForMainWindow(Window* found, Millis timeout) {
  const bool seen = PollUntil(timeout, [&] {
    for (Window window : ViewableWindowsOf(x_, static_cast<unsigned long>(pid()))) {
      if (!IsDialog(window)) {
        *found = window;
        return true;
      }
    }
    // A program that has ended ends the wait early, so `seen` can be true without a window; hence
    // the second look at the process below.
    return !process_.IsRunning();
  });
  if (seen && process_.IsRunning()) return ::testing::AssertionSuccess();
  if (!process_.IsRunning()) {
    // The process is known to have ended, so its status is fetched without waiting.
    return ::testing::AssertionFailure()
           << "the program ended (" << process_.WaitForExit(Millis{0})->ToString()
           << ") before showing its window" << Seen();
  }
  return ::testing::AssertionFailure() << kNoWindowShown << " with _NET_WM_PID " << pid() << Seen();
}

std::optional<Window> ProgramUnderTest::WindowTitled(const std::string& title) const {
  for (Window window : ViewableWindowsOf(x_, static_cast<unsigned long>(process_.pid()))) {
    // The whole title must match; if several windows share it, the first one listed is returned.
    if (WindowTitle(x_, window) == title) return window;
  }
  return std::nullopt;
}

::testing::AssertionResult ProgramUnderTest::WaitForWindowTitled(const std::string& title,
                                                                 Window* found, Millis timeout) {
  std::optional<Window> window;
  // The assignment keeps the window from the successful poll, so no second lookup can miss it. On
  // a timeout *found is left untouched.
  if (PollUntil(timeout, [&] { return (window = WindowTitled(title)).has_value(); })) {
    *found = *window;
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "no viewable window titled \"" << title << "\" with _NET_WM_PID " << pid() << Seen();
}

::testing::AssertionResult ProgramUnderTest::WaitUntilNoWindowTitled(const std::string& title,
                                                                     Millis timeout) {
  // Succeeds at once if no such window was ever shown, so a caller that means "closed" must have
  // seen it first.
  if (PollUntil(timeout, [&] { return !WindowTitled(title).has_value(); })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "window titled \"" << title << "\" is still shown" << Seen();
}

}  // namespace forms::e2e
