// Writes held by a TMemIniFile reach the settings file together, in one replacement: the file
// is the old one or holds every write, whatever stops the save (a kill at any system call, a
// full disk, the file size limit), and two programs saving at once leave one save whole.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>

#include "forms/Exceptions.h"
#include "forms/FileSystem.h"
#include "forms/IniFiles.h"
#include "support/ScratchMount.h"
#include "support/TempFolder.h"

namespace forms {
namespace {

namespace fs = std::filesystem;

using test::ReadAll;
using test::TempFolder;
using test::WriteAll;

const std::string kBefore = "; kept\r\n[Window]\r\nColor=1\r\n[Protect]\r\nProtect=shift\r\n";

// The three values of a save at close, and the file they make of kBefore.
struct Values {
  int color;
  std::string image;
  std::string protect;
};
const Values kMine{2, "b.jpg", "mouse"};
const Values kTheirs{3, "c.tif", "none"};

std::string After(const Values& v) {
  return "; kept\r\n[Window]\r\nColor=" + std::to_string(v.color) + "\r\nImageFile=" + v.image +
         "\r\n[Protect]\r\nProtect=" + v.protect + "\r\n";
}

void Save(const fs::path& file, const Values& v = kMine) {
  TMemIniFile ini(file.string());
  ini.WriteInteger("Window", "Color", v.color);
  ini.WriteString("Window", "ImageFile", v.image);
  ini.WriteString("Protect", "Protect", v.protect);
  ini.UpdateFile();
}

// --- What an update writes ---------------------------------------------------------------

TEST(IniFileUpdateTest, WritesReachTheFileOnlyAtTheUpdate) {
  TempFolder folder;
  const fs::path file = folder.Path() / "orvanta.ini";
  WriteAll(file, kBefore);
  TMemIniFile ini(file.string());
  ini.WriteInteger("Window", "Color", 2);
  ini.WriteString("Window", "ImageFile", "b.jpg");
  ini.WriteString("Protect", "Protect", "mouse");
  EXPECT_EQ(ReadAll(file), kBefore);
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(file), After(kMine));

  // What the file holds at the update counts, not what it held when the writes were made.
  TMemIniFile later(file.string());
  later.WriteString("Protect", "Protect", "none");
  WriteAll(file, "[Protect]\nProtect=shift\n[Other]\nKey=kept\n");
  later.UpdateFile();
  EXPECT_EQ(ReadAll(file), "[Protect]\nProtect=none\n[Other]\nKey=kept\n");

  // An update without writes touches nothing, not even a missing file.
  TMemIniFile empty((folder.Path() / "none.ini").string());
  empty.UpdateFile();
  EXPECT_FALSE(fs::exists(folder.Path() / "none.ini"));
}

// The writes are checked as they are made; a refused one throws there and leaves the others.
TEST(IniFileUpdateTest, RefusedValueThrowsWhenWrittenAndTheRestStillUpdate) {
  TempFolder folder;
  const fs::path file = folder.Path() / "orvanta.ini";
  WriteAll(file, kBefore);
  TMemIniFile ini(file.string());
  ini.WriteInteger("Window", "Color", 2);
  EXPECT_THROW(ini.WriteString("Window", "ImageFile", "a\r\nColor=3"), EIniFileException);
  EXPECT_THROW(ini.WriteString("Win]dow", "ImageFile", "x"), EIniFileException);
  EXPECT_EQ(ReadAll(file), kBefore);
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(file), "; kept\r\n[Window]\r\nColor=2\r\n[Protect]\r\nProtect=shift\r\n");
}

// One update makes the very bytes the same writes make one by one: encodings, line breaks,
// spelling and the places of new keys stay as each write alone keeps them.
struct SameAsSingleWritesCase {
  const char* name;
  std::optional<std::string> before;  // none: no file
  friend void PrintTo(const SameAsSingleWritesCase& c, std::ostream* out) { *out << c.name; }
};

class IniFileUpdateSameTest : public ::testing::TestWithParam<SameAsSingleWritesCase> {};

TEST_P(IniFileUpdateSameTest, MakesTheBytesOfTheWritesOneByOne) {
  TempFolder folder;
  const fs::path batched = folder.Path() / "batched.ini";
  const fs::path single = folder.Path() / "single.ini";
  if (GetParam().before) {
    WriteAll(batched, *GetParam().before);
    WriteAll(single, *GetParam().before);
  }
  Save(batched, {-1, "写真/b.jpg", "shift"});
  TIniFile ini(single.string());
  ini.WriteInteger("Window", "Color", -1);
  ini.WriteString("Window", "ImageFile", "写真/b.jpg");
  ini.WriteString("Protect", "Protect", "shift");
  EXPECT_EQ(ReadAll(batched), ReadAll(single));
}

INSTANTIATE_TEST_SUITE_P(
    Files, IniFileUpdateSameTest,
    ::testing::Values(
        SameAsSingleWritesCase{"NoFile", std::nullopt}, SameAsSingleWritesCase{"Empty", ""},
        SameAsSingleWritesCase{"LineFeedsNoFinalBreak", "[window]\ncolor = 7\n; c\n[Other]\nk=v"},
        SameAsSingleWritesCase{"Utf8WithMark", "\xEF\xBB\xBF[Window]\r\nImageFile=x\r\n"},
        SameAsSingleWritesCase{"Utf16WithMark",
                               std::string("\xFF\xFE[\0W\0i\0n\0d\0o\0w\0]\0\r\0\n\0", 20)},
        // CP932 (the bytes of 設定), which the picture's name cannot be written in: the file
        // becomes UTF-8 as a whole.
        SameAsSingleWritesCase{"Cp932", "; \x90\xDD\x92\xE8\r\n[Window]\r\nColor=0\r\n"},
        SameAsSingleWritesCase{"DuplicateSections",
                               "[Protect]\r\n[Window]\r\nColor=1\r\nColor=2\r\n[Protect]\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Two saves at once -------------------------------------------------------------------

// While one holds the file for its update, another waits for it.
TEST(IniFileUpdateTest, SecondHolderWaitsForTheFirst) {
  TempFolder folder;
  const fs::path file = folder.Path() / "orvanta.ini";
  WriteAll(file, kBefore);
  std::atomic<bool> secondHeld{false};
  std::thread second;
  {
    const FileUpdateLock first(file.string());
    ASSERT_TRUE(first.Held());
    second = std::thread([&] {
      const FileUpdateLock lock(file.string());
      secondHeld = lock.Held();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(secondHeld) << "held while the first still holds the file";
  }
  second.join();
  EXPECT_TRUE(secondHeld);
}

#ifndef _WIN32

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Runs `body` in a child process; its exit status (-signal when a signal ended it).
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
      code = 98;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The file as the save left it: whole old, whole new, or (in place only, where the file is
// not replaced but rewritten) the new text followed by the rest of the old one.
enum class Outcome { kOld, kNew, kNewThenOldTail, kOther };

Outcome Judge(const std::string& file, const std::string& after) {
  if (file == kBefore) return Outcome::kOld;
  if (file == after) return Outcome::kNew;
  if (file.size() > after.size() && file.starts_with(after) &&
      kBefore.ends_with(file.substr(after.size()))) {
    return Outcome::kNewThenOldTail;
  }
  return Outcome::kOther;
}

// The two ways a save writes: a new file renamed over the old one, or, for a file with a
// second name (a hard link), the file rewritten in place.
struct PathCase {
  const char* name;
  bool secondName;
  friend void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }
};

class IniFileUpdateAttackTest : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    WriteAll(file_, kBefore);
    if (GetParam().secondName) fs::create_hard_link(file_, folder_.Path() / "second.ini");
  }
  // Puts kBefore back into the same file (a second name keeps leading to it).
  void Restore() const {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << kBefore;
  }

  TempFolder folder_;
  fs::path file_ = folder_.Path() / "orvanta.ini";
};

// Runs a save in a traced child and kills it at its `stop`-th system-call stop (each call
// stops on entry and on exit). True when the save ended before that stop.
bool SaveKilledAtStop(const fs::path& file, int stop) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::raise(SIGSTOP);
    try {
      Save(file);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);  // stopped before the save
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  int seen = 0;
  int pass = 0;  // a signal the child got, handed on
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(pass)));
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) || WIFSIGNALED(status)) return true;
    pass = 0;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass = WSTOPSIG(status);
      continue;
    }
    if (++seen == stop) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return false;
    }
  }
}

// The save is killed at every one of its system calls in turn, before and after the call.
TEST_P(IniFileUpdateAttackTest, KilledAtAnySystemCallLeavesOldOrNew) {
  int olds = 0;
  int news = 0;
  int tails = 0;
  int stop = 1;
  for (; stop < 2000; ++stop) {
    Restore();
    const bool finished = SaveKilledAtStop(file_, stop);
    const auto outcome = Judge(ReadAll(file_), After(kMine));
    if (finished) {
      EXPECT_EQ(outcome, Outcome::kNew) << "the save that was not killed";
      break;
    }
    olds += outcome == Outcome::kOld;
    news += outcome == Outcome::kNew;
    tails += outcome == Outcome::kNewThenOldTail;
    ASSERT_TRUE(outcome == Outcome::kOld || outcome == Outcome::kNew ||
                (GetParam().secondName && outcome == Outcome::kNewThenOldTail))
        << "killed at system-call stop " << stop << ":\n"
        << ReadAll(file_);
  }
  EXPECT_GT(olds, 0);
  EXPECT_GT(news + tails, 0) << "no kill came after the file changed";
  // What killed saves left beside the file goes with the next save.
  Save(file_);
  std::set<std::string> expected{"orvanta.ini"};
  if (GetParam().secondName) expected.insert("second.ini");
  EXPECT_EQ(Entries(folder_.Path()), expected);
  RecordProperty("kills", stop - 1);
  std::cout << "killed at " << stop - 1 << " stops: " << olds << " old, " << news << " new, "
            << tails << " new then old tail\n";
}

// Two programs save at the same moment, again and again: the file is always one save whole.
TEST_P(IniFileUpdateAttackTest, TwoSavesAtOnceLeaveOneWhole) {
  constexpr int kRuns = 25;
  int mine = 0;
  int theirs = 0;
  for (int run = 0; run < kRuns; ++run) {
    Restore();
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    auto saver = [&](const Values& values) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(go[1]);
        char byte;
        [[maybe_unused]] const auto got = ::read(go[0], &byte, 1);  // both start together
        try {
          Save(file_, values);
        } catch (...) {
          ::_exit(1);
        }
        ::_exit(0);
      }
      return pid;
    };
    const pid_t a = saver(kMine);
    const pid_t b = saver(kTheirs);
    ::close(go[0]);
    ::close(go[1]);  // the end of the pipe lets both go
    for (const pid_t pid : {a, b}) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }
    const std::string result = ReadAll(file_);
    mine += result == After(kMine);
    theirs += result == After(kTheirs);
    ASSERT_TRUE(result == After(kMine) || result == After(kTheirs)) << "run " << run << ":\n"
                                                                    << result;
  }
  std::cout << kRuns << " runs: " << mine << " ended as the first's save, " << theirs
            << " as the second's\n";
}

INSTANTIATE_TEST_SUITE_P(Ways, IniFileUpdateAttackTest,
                         ::testing::Values(PathCase{"Replaced", false}, PathCase{"InPlace", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A save that does not fit, on a full disk or past the file size limit (ulimit -f, with
// SIGXFSZ ignored as the program ignores it), is refused and leaves the old file whole.
struct NoRoomCase {
  const char* name;
  std::size_t freePages;   // free pages left on a small tmpfs; or
  long fileSizeLimit;      // a file size limit in bytes (0: none)
  std::size_t imageChars;  // the picture path's length, to make the new file large
  bool fits;
  friend void PrintTo(const NoRoomCase& c, std::ostream* out) { *out << c.name; }
};

class IniFileNoRoomTest : public ::testing::TestWithParam<NoRoomCase> {};

TEST_P(IniFileNoRoomTest, RefusedSaveLeavesTheOldFileWhole) {
  const NoRoomCase& c = GetParam();
  TempFolder root;
  const fs::path folder = root.Path() / "disk";
  std::optional<test::ScratchMount> mount;
  if (c.fileSizeLimit == 0) {
    mount.emplace(folder, 64 * 1024);
    if (!mount->Mounted()) GTEST_SKIP() << "no right to mount a small file system to fill";
  } else {
    fs::create_directory(folder);
  }
  const fs::path file = folder / "orvanta.ini";
  WriteAll(file, kBefore);
  if (mount) {
    const fs::path filler = folder / "filler";
    {
      std::ofstream out(filler, std::ios::binary);
      const std::string page(4096, 'x');
      while (out.write(page.data(), static_cast<std::streamsize>(page.size()))) out.flush();
    }
    fs::resize_file(filler, (fs::file_size(filler) / 4096 - c.freePages) * 4096);
  }
  const Values values{2, std::string(c.imageChars, 'p'), "mouse"};
  const int status = InChild([&] {
    if (c.fileSizeLimit > 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(c.fileSizeLimit),
                         static_cast<rlim_t>(c.fileSizeLimit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 97;
    }
    try {
      Save(file, values);
    } catch (const EIniFileException&) {
      return 1;
    }
    return 0;
  });
  if (c.fits) {
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadAll(file), After(values));
  } else {
    EXPECT_EQ(status, 1) << "0: saved; a negative number: killed by that signal";
    EXPECT_EQ(ReadAll(file), kBefore);
  }
  std::set<std::string> expected{"orvanta.ini"};
  if (mount) expected.insert("filler");
  EXPECT_EQ(Entries(folder), expected) << "a refused save leaves no file behind";
}

INSTANTIATE_TEST_SUITE_P(Limits, IniFileNoRoomTest,
                         ::testing::Values(NoRoomCase{"DiskFull", 0, 0, 5, false},
                                           NoRoomCase{"OnePageFreeTooSmall", 1, 0, 5000, false},
                                           NoRoomCase{"OnePageFreeEnough", 1, 0, 5, true},
                                           NoRoomCase{"PastTheFileSizeLimit", 0, 1024, 1000, false},
                                           NoRoomCase{"WithinTheFileSizeLimit", 0, 1024, 5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

#endif  // kills, forks, mounts and limits: POSIX systems only

}  // namespace
}  // namespace forms
