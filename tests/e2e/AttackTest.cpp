// The real program attacked where its promises are easiest to break: the save at the end (a
// kill at a random moment of it, a full disk, the file size limit, two copies saving at once)
// and the start-up (its display killed at a sweep of moments, an end request in its first
// milliseconds, too few open files, too little address space). Each attack runs a bounded
// number of times; the file is always the old one or the run's save whole, the program never
// crashes or hangs, and what it cannot do it says in one line.
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "support/JpegWriter.h"
#include "support/PrivateXServer.h"
#include "support/ProgramTest.h"
#include "support/ScratchMount.h"
#include "support/TempFolder.h"

namespace forms::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the run holds (read at its start) and what the file holds when the run ends, so that a
// save that mixed them shows: the same keys, other values.
const std::string kRunFile =
    "[Window]\r\nColor=1\r\nImageFile=a.bmp\r\n[Protect]\r\nProtect=shift\r\n";
const std::string kLaterFile = "[Window]\r\nColor=0\r\nImageFile=\r\n[Protect]\r\nProtect=none\r\n";

void Overwrite(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string Describe(const std::string& file) {
  if (file == kRunFile) return "the run's save";
  if (file == kLaterFile) return "the old file";
  return "a mix:\n" + file;
}

// Whether the process has a handler for `signal` (its end requests are watched).
bool Catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (signal - 1)) & 1;
  }
  return false;
}

// Core files a crash leaves, where the program was started or beside it.
::testing::AssertionResult NoCoreFile(const ProgramUnderTest& app) {
  for (const auto& folder : {app.folder(), app.working_folder()}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind("core", 0) == 0) {
        return ::testing::AssertionFailure() << "left behind: " << entry.path();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult OneLine(const std::string& error) {
  if (!error.starts_with("orvanta: ") || error.find('\n') != error.size() - 1) {
    return ::testing::AssertionFailure() << "not one line of the program's:\n" << error;
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------
// The save under attack.

class SaveAttackTest : public ProgramTest {
 protected:
  // Starts the program `program` with `kRunFile` as what it reads, waits for its cover, and
  // then puts `kLaterFile` in its place.
  void StartRun(std::optional<ProgramUnderTest>& app, const fs::path& program,
                const LaunchOptions& options) const {
    Overwrite(program.parent_path() / "orvanta.ini", kRunFile);
    app.emplace(X(), program, options);
    Window cover = 0;
    EXPECT_TRUE(app->WaitForMainWindow(&cover));
    Overwrite(program.parent_path() / "orvanta.ini", kLaterFile);
  }

  // Waits for the program's end, confirming each error box it shows; how many it showed.
  int EndConfirmingBoxes(ProgramUnderTest& app) const {
    int boxes = 0;
    for (auto until = std::chrono::steady_clock::now() + 20s;
         std::chrono::steady_clock::now() < until && app.IsRunning();) {
      if (app.WindowTitled(kErrorTitle)) {
        ConfirmBox(app, kErrorTitle);
        ++boxes;
      }
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(EndsWithZero(app));
    return boxes;
  }

  fs::path CopyOfProgram(const TempFolder& folder) const {
    const fs::path copy = folder.path() / "orvanta";
    fs::copy_file(Program().file(), copy);
    return copy;
  }

  static LaunchOptions Where(std::vector<ResourceLimit> limits = {}) {
    LaunchOptions options;
    options.copy_program = false;
    options.limits = std::move(limits);
    return options;
  }
};

// Killed at a random moment after the close request, while it saves: 20 runs.
TEST_F(SaveAttackTest, KilledDuringTheSaveLeavesTheOldFileOrTheNewOne) {
  constexpr int kRuns = 20;
  TempFolder folder("orvanta-e2e-kill");
  const fs::path program = CopyOfProgram(folder);
  std::mt19937 random(32);
  std::uniform_int_distribution<int> delayMicros(0, 40000);
  int saved = 0;
  int old = 0;
  for (int run = 0; run < kRuns; ++run) {
    std::optional<ProgramUnderTest> app;
    StartRun(app, program, Where());
    const int delay = delayMicros(random);
    app->Terminate();
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    app->Signal(SIGKILL);
    ASSERT_TRUE(app->WaitForExit().has_value());
    const std::string file = ReadWholeFile(folder.path() / "orvanta.ini");
    saved += file == kRunFile;
    old += file == kLaterFile;
    ASSERT_TRUE(file == kRunFile || file == kLaterFile)
        << "killed " << delay << " us after the close request: " << Describe(file);
  }
  std::cout << kRuns << " kills: " << saved << " saved, " << old << " before the save\n";
}

// Two copies of the program file end at the same moment: 6 runs each, the settings file under
// one name, and under two (a hard link, rewritten in place).
struct TwoCopiesCase {
  const char* name;
  bool secondName;
};

class TwoCopiesTest : public SaveAttackTest, public ::testing::WithParamInterface<TwoCopiesCase> {};

TEST_P(TwoCopiesTest, EndingTogetherLeavesOneSaveWhole) {
  constexpr int kRuns = 6;
  TempFolder folder("orvanta-e2e-two");
  const fs::path program = CopyOfProgram(folder);
  const fs::path file = folder.path() / "orvanta.ini";
  Overwrite(file, kRunFile);
  if (GetParam().secondName) fs::create_hard_link(file, folder.path() / "second.ini");
  int first = 0;
  for (int run = 0; run < kRuns; ++run) {
    std::optional<ProgramUnderTest> one;
    StartRun(one, program, Where());              // holds kRunFile's values
    ProgramUnderTest two(X(), program, Where());  // holds kLaterFile's
    Window cover = 0;
    ASSERT_TRUE(two.WaitForMainWindow(&cover));
    one->Terminate();
    two.Terminate();
    EXPECT_TRUE(EndsWithZero(*one));
    EXPECT_TRUE(EndsWithZero(two));
    const std::string result = ReadWholeFile(file);
    first += result == kRunFile;
    ASSERT_TRUE(result == kRunFile || result == kLaterFile)
        << "run " << run << ": " << Describe(result);
  }
  std::cout << kRuns << " runs: " << first << " ended as the first copy's save, " << kRuns - first
            << " as the second's\n";
}

INSTANTIATE_TEST_SUITE_P(Names, TwoCopiesTest,
                         ::testing::Values(TwoCopiesCase{"OneName", false},
                                           TwoCopiesCase{"SecondName", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// No room for the new file: a full disk, a disk with one page left, the file size limit. The
// save is refused with one error box and the old file stays, or (one page can be enough) the
// run's save is there whole without a box.
enum class NoRoom { kFullDisk, kOnePageLeft, kFileSizeLimit };

struct NoRoomCase {
  const char* name;
  NoRoom fault;
};

class NoRoomTest : public SaveAttackTest, public ::testing::WithParamInterface<NoRoomCase> {};

TEST_P(NoRoomTest, RefusedSaveShowsOneBoxAndKeepsTheOldFile) {
  TempFolder root("orvanta-e2e-room");
  const fs::path folder = root.path() / "disk";
  fs::create_directory(folder);
  std::optional<ScratchMount> mount;
  std::vector<ResourceLimit> limits;
  std::string later = kLaterFile;
  if (GetParam().fault == NoRoom::kFileSizeLimit) {
    // ulimit -f 1: the old file fits in 1024 bytes, the run's save would not.
    limits.push_back({RLIMIT_FSIZE, 1024});
  } else {
    if (!ScratchMount::Available()) GTEST_SKIP() << "no right to mount a file system to fill";
    mount.emplace(ScratchMount::Tmpfs(folder, fs::file_size(Program().file()) + 256 * 1024));
    ASSERT_TRUE(mount->Mounted());
  }
  const fs::path program = folder / "orvanta";
  fs::copy_file(Program().file(), program);
  const fs::path file = folder / "orvanta.ini";
  std::optional<ProgramUnderTest> app;
  StartRun(app, program, Where(limits));
  if (GetParam().fault == NoRoom::kFileSizeLimit) {
    later = "; " + std::string(1000, 'x') + "\r\n" + kLaterFile;
    Overwrite(file, later);
  } else {
    ASSERT_TRUE(FillFileSystem(folder));
    if (GetParam().fault == NoRoom::kOnePageLeft) {
      const fs::path filler = folder / "filler";
      fs::resize_file(
          filler, fs::file_size(filler) - std::min<std::uintmax_t>(fs::file_size(filler), 4096));
    }
  }
  app->Terminate();
  const int boxes = EndConfirmingBoxes(*app);
  const std::string result = ReadWholeFile(file);
  if (GetParam().fault == NoRoom::kOnePageLeft && boxes == 0) {
    EXPECT_EQ(result, kRunFile) << "saved without a box: " << Describe(result);
  } else {
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(result, later) << Describe(result);
  }
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    EXPECT_TRUE(name == "orvanta" || name == "orvanta.ini" || name == "filler")
        << "left behind: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, NoRoomTest,
                         ::testing::Values(NoRoomCase{"FullDisk", NoRoom::kFullDisk},
                                           NoRoomCase{"OnePageLeft", NoRoom::kOnePageLeft},
                                           NoRoomCase{"FileSizeLimit", NoRoom::kFileSizeLimit}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The start-up under attack.

class StartUpAttackTest : public DesktopTest {};

// The display ends at 16 moments of the start-up, 0 to 750 ms after the program was started:
// status 1, one line, no crash, and the file as it was (a save of an unchanged run writes the
// same bytes).
TEST_F(StartUpAttackTest, DisplayEndingAtAnyMomentGivesOneLineAndStatusOne) {
  constexpr int kMoments = 16;
  for (int moment = 0; moment < kMoments; ++moment) {
    const auto after = std::chrono::milliseconds(moment * 50);
    PrivateXServer server;
    LaunchOptions options;
    options.settings = moment % 2 ? kLaterFile : kRunFile;
    options.environment = {{"DISPLAY", server.name()}};
    ProgramUnderTest app(X(), ORVANTA_PROGRAM, options);
    std::this_thread::sleep_for(after);
    server.End();
    const auto status = app.WaitForExit();
    ASSERT_TRUE(status.has_value())
        << "still running after its display ended at " << after.count() << " ms\n"
        << app.Output();
    EXPECT_TRUE(status->exited && status->code == 1)
        << after.count() << " ms: " << status->ToString() << "\n"
        << app.Output();
    EXPECT_TRUE(OneLine(app.ErrorOutput())) << after.count() << " ms";
    EXPECT_TRUE(NoCoreFile(app));
    EXPECT_EQ(ReadWholeFile(app.folder() / "orvanta.ini"), *options.settings)
        << after.count() << " ms";
  }
}

// SIGTERM, SIGHUP and SIGINT in turn, at 16 moments from the first instruction (when the
// program's handler is in place) to 300 ms later: status 0, nothing on stderr, and the file
// as it was (a request before the window system is up) or saved.
TEST_F(StartUpAttackTest, EndRequestInTheFirstMillisecondsEndsWithZero) {
  constexpr int kMoments = 16;
  const std::string original = "[Window]\nColor=1\n";
  const std::string saved = "[Window]\nColor=1\nImageFile=\n[Protect]\nProtect=none\n";
  int untouched = 0;
  for (int moment = 0; moment < kMoments; ++moment) {
    constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
    const int signal = kSignals[moment % 3];
    const auto after = std::chrono::milliseconds(moment * 20);
    LaunchOptions options;
    options.settings = original;
    ProgramUnderTest app(X(), ORVANTA_PROGRAM, options);
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!Catches(app.pid(), SIGTERM) && app.IsRunning() &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(100us);
    }
    std::this_thread::sleep_for(after);
    app.Signal(signal);
    const auto status = app.WaitForExit();
    ASSERT_TRUE(status.has_value())
        << "still running after signal " << signal << " at " << after.count() << " ms";
    EXPECT_TRUE(status->ExitedWithZero())
        << "signal " << signal << " at " << after.count() << " ms: " << status->ToString() << "\n"
        << app.Output();
    EXPECT_EQ(app.ErrorOutput(), "");
    const std::string file = ReadWholeFile(app.folder() / "orvanta.ini");
    untouched += file == original;
    EXPECT_TRUE(file == original || file == saved) << after.count() << " ms:\n" << file;
  }
  std::cout << kMoments << " requests: " << untouched << " before the window system was up, "
            << kMoments - untouched << " saved\n";
}

// Tight limits: too few open files (ulimit -n), too little address space (ulimit -v), also
// while a large progressive JPEG is the picture. The program says in one line what is missing and
// ends with status 1, or runs, and then closes and saves on request; it never hangs or crashes.
struct LimitCase {
  const char* name;
  ResourceLimit limit;
  bool picture;
};

class LimitTest : public StartUpAttackTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTest, SaysWhatIsMissingOrRuns) {
#if defined(__SANITIZE_ADDRESS__)
  if (GetParam().limit.resource == RLIMIT_AS) {
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any such limit";
  }
  // UBSan's type checks open a pipe to probe memory; with no descriptor left they report the
  // objects they cannot probe as broken.
  if (GetParam().limit.resource == RLIMIT_NOFILE && GetParam().limit.value < 10) {
    GTEST_SKIP() << "the sanitizers' own checks need more open files";
  }
#endif
  TempFolder pictures("orvanta-e2e-limit");
  LaunchOptions options;
  options.settings = "[Window]\nColor=1\n";
  if (GetParam().picture) {
    test::JpegOptions progressive;
    progressive.progressive = true;
    const auto jpeg = test::WriteJpeg(4000, 3000, test::PhotoLike(4000, 3000), progressive);
    const fs::path photo = pictures.path() / "photo.jpg";
    std::ofstream(photo, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()),
               static_cast<std::streamsize>(jpeg.size()));
    options.settings = "[Window]\nColor=3\nImageFile=" + photo.string() + "\n";
  }
  options.limits = {GetParam().limit};
  ProgramUnderTest app(X(), ORVANTA_PROGRAM, options);
  // Its cover, the error box of a picture it could not load, or its end.
  Window window = 0;
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (app.IsRunning() && std::chrono::steady_clock::now() < until &&
         !app.WaitForMainWindow(&window, 100ms) && !app.WindowTitled(kErrorTitle)) {
  }
  if (!app.IsRunning()) {
    const auto status = app.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited && status->code == 1) << status->ToString() << "\n" << app.Output();
    EXPECT_TRUE(OneLine(app.ErrorOutput()));
    std::cout << GetParam().name << ": ends at once: " << app.ErrorOutput();
    return;
  }
  const bool box = app.WindowTitled(kErrorTitle).has_value();
  ASSERT_TRUE(window != 0 || box) << "neither shows a window nor ends\n" << app.Output();
  app.Terminate();  // also ends a box that is up
  const auto status = app.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running after SIGTERM\n" << app.Output();
  EXPECT_TRUE(status->ExitedWithZero()) << status->ToString() << "\n" << app.Output();
  EXPECT_NE(ReadWholeFile(app.folder() / "orvanta.ini").find("Protect=none"), std::string::npos)
      << "not saved";
  std::cout << GetParam().name << ": runs" << (box ? " (its picture's error box up)" : "")
            << ", closes and saves\n";
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LimitTest,
    ::testing::Values(LimitCase{"OpenFiles8", {RLIMIT_NOFILE, 8}, false},
                      LimitCase{"OpenFiles10", {RLIMIT_NOFILE, 10}, false},
                      LimitCase{"OpenFiles10Picture", {RLIMIT_NOFILE, 10}, true},
                      // Just too little for the toolkit's helper threads: it used to wait for
                      // ever on one that died for want of memory.
                      LimitCase{"AddressSpace95MB", {RLIMIT_AS, 95000 * 1024}, false},
                      LimitCase{"AddressSpace300MB", {RLIMIT_AS, 300000 * 1024}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace forms::e2e
