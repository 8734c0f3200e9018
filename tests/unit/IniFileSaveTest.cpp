// What a write of the settings file keeps around the file: a link is followed and stays a link,
// a file under two names stays one file, owner, group, mode and extended attributes stay, a
// folder that takes no new file still lets the file itself be rewritten, and no temporary file
// outlives its save while the user's own files beside it are never touched.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "forms/Exceptions.h"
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
const std::string kAfter =
    "; kept\r\n[Window]\r\nColor=2\r\nImageFile=b.jpg\r\n[Protect]\r\nProtect=mouse\r\n";

// The save at close: three writes, updated at once, that turn kBefore into kAfter.
void Save(const fs::path& file) {
  TMemIniFile ini(file.string());
  ini.WriteInteger("Window", "Color", 2);
  ini.WriteString("Window", "ImageFile", "b.jpg");
  ini.WriteString("Protect", "Protect", "mouse");
  ini.UpdateFile();
}

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The names a save gives its temporary files, and a file of that name that is left over from
// a save that died (`Stale`) or held by a save still running (`Held`, for the object's life).
#ifdef _WIN32
std::string TemporaryName(const std::string& file, const std::string& pidAndDigits) {
  return "." + file + ".save-" + pidAndDigits + ".tmp";
}

// The id of a process that has ended.
DWORD EndedProcessId() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  wchar_t command[] = L"cmd.exe /c exit 0";
  if (!::CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start cmd.exe");
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return process.dwProcessId;
}

struct LeftOver {
  std::string name;
  explicit LeftOver(const fs::path& folder, bool held)
      : name(TemporaryName("orvanta.ini",
                           std::to_string(held ? ::GetCurrentProcessId() : EndedProcessId()) +
                               (held ? "-89abcdef" : "-0123abcd"))) {
    WriteAll(folder / name, held ? "being written" : "left by a killed save");
  }
};
const std::string kTemporaryExample = TemporaryName("orvanta.ini", "12-0123abcd");
#else
std::string TemporaryName(const std::string& file, const std::string& eightCharacters) {
  return "." + file + ".save-" + eightCharacters;
}

struct LeftOver {
  std::string name;
  int holder = -1;
  LeftOver(const fs::path& folder, bool held)
      : name(TemporaryName("orvanta.ini", held ? "Hk8mN2pQ" : "Ab3dE5fG")) {
    WriteAll(folder / name, held ? "being written" : "left by a killed save");
    if (!held) return;
    holder = ::open((folder / name).c_str(), O_RDONLY | O_CLOEXEC);
    if (holder < 0 || ::flock(holder, LOCK_EX) != 0) throw std::runtime_error("cannot hold it");
  }
  ~LeftOver() {
    if (holder >= 0) ::close(holder);
  }
};
const std::string kTemporaryExample = TemporaryName("orvanta.ini", "Ab3dE5fG");
#endif

TEST(IniFileSaveTest, StaleTemporaryGoesWhileHeldOnesAndLookAlikesStay) {
  TempFolder folder;
  const fs::path file = folder.Path() / "orvanta.ini";
  WriteAll(file, kBefore);
  const std::string lookAlikes[] = {
      "orvanta.ini.bak",
      "orvanta.ini~",
      ".orvanta.ini.swp",
      "orvanta.ini.Ab3dE5",  // a name as mkstemp makes them
      "orvanta.ini.1234-5.tmp",
      kTemporaryExample.substr(1),
      kTemporaryExample + ".txt",
      kTemporaryExample.substr(0, kTemporaryExample.size() - 1),
      "x" + kTemporaryExample,
      ".other.ini" + kTemporaryExample.substr(std::string(".orvanta.ini").size()),
  };
  for (const auto& name : lookAlikes) WriteAll(folder.Path() / name, "the user's: " + name);
  const LeftOver stale(folder.Path(), false);
  std::optional<LeftOver> held(std::in_place, folder.Path(), true);
  const std::string heldName = held->name;

  Save(file);
  EXPECT_EQ(ReadAll(file), kAfter);
  EXPECT_FALSE(fs::exists(folder.Path() / stale.name));
  for (const auto& name : lookAlikes) {
    EXPECT_EQ(ReadAll(folder.Path() / name), "the user's: " + name) << name;
  }
  EXPECT_EQ(ReadAll(folder.Path() / heldName), "being written");
  EXPECT_EQ(Entries(folder.Path()).size(), std::size(lookAlikes) + 2);
#ifndef _WIN32
  held.reset();
  Save(file);
  EXPECT_FALSE(fs::exists(folder.Path() / heldName)) << "no longer held, it is stale";
#endif
}

// A file under two names stays one file: rewritten in place, both names show the save.
TEST(IniFileSaveTest, FileUnderTwoNamesStaysOneFile) {
  TempFolder folder;
  const fs::path file = folder.Path() / "orvanta.ini";
  const fs::path other = folder.Path() / "backup" / "orvanta.ini";
  WriteAll(file, kBefore);
  fs::create_directory(other.parent_path());
  fs::create_hard_link(file, other);
  Save(file);
  EXPECT_EQ(ReadAll(file), kAfter);
  EXPECT_TRUE(fs::equivalent(file, other));
  EXPECT_EQ(ReadAll(other), kAfter);
  EXPECT_EQ(Entries(folder.Path()), (std::set<std::string>{"backup", "orvanta.ini"}));
}

#ifndef _WIN32

// --- Links -----------------------------------------------------------------------------

struct LinkCase {
  const char* name;
  // Makes the settings file `link` lead to the file in `dotfiles`, which holds kBefore.
  std::function<void(const fs::path& link, const fs::path& dotfiles)> make;
  friend void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }
};

class IniFileLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(IniFileLinkTest, SaveWritesTheTargetAndTheLinkStays) {
  TempFolder root;
  const fs::path program = root.Path() / "program";
  const fs::path dotfiles = root.Path() / "dotfiles";
  fs::create_directories(program);
  fs::create_directories(dotfiles);
  WriteAll(dotfiles / "orvanta.ini", kBefore);
  const fs::path link = program / "orvanta.ini";
  GetParam().make(link, dotfiles);
  const auto linkText = fs::read_symlink(link);
  const auto programBefore = Entries(program);
  const auto dotfilesBefore = Entries(dotfiles);

  Save(link);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), linkText);
  EXPECT_EQ(ReadAll(dotfiles / "orvanta.ini"), kAfter);
  EXPECT_EQ(Entries(program), programBefore);
  EXPECT_EQ(Entries(dotfiles), dotfilesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Links, IniFileLinkTest,
    ::testing::Values(LinkCase{"Absolute",
                               [](const fs::path& link, const fs::path& dotfiles) {
                                 fs::create_symlink(dotfiles / "orvanta.ini", link);
                               }},
                      LinkCase{"Relative",
                               [](const fs::path& link, const fs::path&) {
                                 fs::create_symlink("../dotfiles/orvanta.ini", link);
                               }},
                      LinkCase{"ThroughAnotherLink",
                               [](const fs::path& link, const fs::path& dotfiles) {
                                 fs::create_symlink("orvanta.ini", dotfiles / "current.ini");
                                 fs::create_symlink(dotfiles / "current.ini", link);
                               }},
                      LinkCase{"ThroughALinkedFolder",
                               [](const fs::path& link, const fs::path& dotfiles) {
                                 fs::create_directory_symlink(dotfiles,
                                                              link.parent_path() / "settings");
                                 fs::create_symlink("settings/orvanta.ini", link);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFileSaveTest, DanglingLinkIsRefusedAndNothingIsCreated) {
  TempFolder folder;
  const fs::path link = folder.Path() / "orvanta.ini";
  fs::create_symlink("gone/orvanta.ini", link);
  fs::create_directory(folder.Path() / "gone");
  EXPECT_THROW(Save(link), EIniFileException);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "gone/orvanta.ini");
  EXPECT_TRUE(fs::is_empty(folder.Path() / "gone"));
  EXPECT_EQ(Entries(folder.Path()), (std::set<std::string>{"gone", "orvanta.ini"}));
}

// --- Owner, mode, attributes -------------------------------------------------------------

// A POSIX access ACL as the system stores it: the owner, the group and `user` get read and
// write, others read.
std::string AccessAcl(uid_t user) {
  std::string acl;
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);  // version
  const struct {
    std::uint16_t tag, perm;
    std::uint32_t id;
  } entries[] = {{0x01, 6, ~0u}, {0x02, 6, user}, {0x04, 6, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
  for (const auto& entry : entries) {
    put(entry.tag, 2);
    put(entry.perm, 2);
    put(entry.id, 4);
  }
  return acl;
}

std::optional<std::string> Attribute(const fs::path& file, const char* name) {
  std::string value(256, '\0');
  const ssize_t size = ::getxattr(file.c_str(), name, value.data(), value.size());
  if (size < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(size));
  return value;
}

// Sets an extended attribute; false when this file system has no such attributes.
bool SetAttribute(const fs::path& file, const char* name, const std::string& value) {
  if (::setxattr(file.c_str(), name, value.data(), value.size(), 0) == 0) return true;
  if (errno == ENOTSUP) return false;
  throw std::runtime_error(std::string("setxattr ") + name + ": " + std::strerror(errno));
}

TEST(IniFileSaveTest, OwnerModeAndAttributesSurviveASave) {
  TempFolder folder;
  const fs::path file = folder.Path() / "orvanta.ini";
  WriteAll(file, kBefore);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0) << std::strerror(errno);
  }
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const std::string acl = AccessAcl(4321);
  if (!SetAttribute(file, "user.origin", "dotfiles")) {
    GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes";
  }
  ASSERT_TRUE(SetAttribute(file, "system.posix_acl_access", acl));
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  Save(file);
  EXPECT_EQ(ReadAll(file), kAfter);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Attribute(file, "user.origin"), "dotfiles");
  EXPECT_EQ(Attribute(file, "system.posix_acl_access"), acl);
  EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"orvanta.ini"});
  if (!root) GTEST_SKIP() << "the owner part needs root to give the file to another user";
}

// A new file takes what the folder gives, not what an earlier file had.
TEST(IniFileSaveTest, NewFileTakesTheFoldersDefaults) {
  TempFolder folder;
  const fs::path file = folder.Path() / "orvanta.ini";
  const mode_t umaskBefore = ::umask(027);
  Save(file);
  ::umask(umaskBefore);
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Attribute(file, "system.posix_acl_access"), std::nullopt);
}

// --- Another user's view: folders that take no new file ------------------------------------

constexpr uid_t kNobody = 65534;

// Runs `save` as the user `nobody` (in a child process, when this one is root) or as this
// process's own user; true when it returned, false when it threw.
bool SavedAsAnotherUser(const std::function<void()>& save) {
  if (::geteuid() != 0) {
    try {
      save();
      return true;
    } catch (const EIniFileException&) {
      return false;
    }
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(4);
    try {
      save();
      ::_exit(0);
    } catch (const EIniFileException&) {
      ::_exit(1);
    } catch (...) {
      ::_exit(2);
    }
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    throw std::runtime_error("the saving child failed: " + std::to_string(status));
  }
  return WEXITSTATUS(status) == 0;
}

// The folder belongs to its owner and admits no new file for the saver; the settings file
// in it is writable by everyone, as an administrator sets up a shared installation.
void ShareFileInClosedFolder(const fs::path& folder, const fs::path& file) {
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  }
}

struct ClosedFolderCase {
  const char* name;
  std::string before;  // what the file holds before the save
  std::string after;
  friend void PrintTo(const ClosedFolderCase& c, std::ostream* out) { *out << c.name; }
};

class IniFileClosedFolderTest : public ::testing::TestWithParam<ClosedFolderCase> {};

TEST_P(IniFileClosedFolderTest, WritableFileIsRewrittenInPlace) {
  TempFolder root;
  const fs::path folder = root.Path() / "shared";
  const fs::path file = folder / "orvanta.ini";
  fs::create_directory(folder);
  WriteAll(file, GetParam().before);
  ASSERT_NO_FATAL_FAILURE(ShareFileInClosedFolder(folder, file));
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  EXPECT_TRUE(SavedAsAnotherUser([&] { Save(file); }));
  EXPECT_EQ(ReadAll(file), GetParam().after);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Entries(folder), std::set<std::string>{"orvanta.ini"});
  ::chmod(folder.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, IniFileClosedFolderTest,
    ::testing::Values(
        ClosedFolderCase{"Grows", kBefore, kAfter},
        ClosedFolderCase{"Shrinks",
                         "; kept\r\n[Window]\r\nColor=1\r\nImageFile=" + std::string(3000, 'x') +
                             ".jpg\r\n[Protect]\r\nProtect=shift\r\n",
                         kAfter},
        ClosedFolderCase{
            "Empty", "",
            "[Window]\r\nColor=2\r\nImageFile=b.jpg\r\n[Protect]\r\nProtect=mouse\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another user's file that the saver may write, in a folder the saver may write: a new file
// would be the saver's, so the file is rewritten in place and stays its owner's.
TEST(IniFileSaveTest, AnotherUsersFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as another user";
  TempFolder folder;
  const fs::path file = folder.Path() / "orvanta.ini";
  WriteAll(file, kBefore);
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
  EXPECT_TRUE(SavedAsAnotherUser([&] { Save(file); }));
  EXPECT_EQ(ReadAll(file), kAfter);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"orvanta.ini"});
}

// In place, a write that needs more room than the disk has is refused before it changes a
// byte: the old settings stay whole, at their old length.
TEST(IniFileSaveTest, InPlaceWriteOnAFullDiskKeepsTheOldFile) {
  TempFolder root;
  const fs::path folder = root.Path() / "full";
  test::ScratchMount mount(folder, 64 * 1024);
  if (!mount.Mounted()) GTEST_SKIP() << "no right to mount a small file system to fill";
  const fs::path file = folder / "orvanta.ini";
  WriteAll(file, kBefore);
  ASSERT_NO_FATAL_FAILURE(ShareFileInClosedFolder(folder, file));
  {
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
  }
  EXPECT_FALSE(SavedAsAnotherUser([&] {
    TIniFile(file.string()).WriteString("Window", "ImageFile", std::string(20000, 'p'));
  }));
  EXPECT_EQ(ReadAll(file), kBefore);
  EXPECT_EQ(fs::file_size(file), kBefore.size());
  EXPECT_TRUE(SavedAsAnotherUser([&] { Save(file); })) << "a write that fits still works";
  EXPECT_EQ(ReadAll(file), kAfter);
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"filler", "orvanta.ini"}));
}

#endif  // links, owners, attributes, other users and mounts: POSIX systems only

}  // namespace
}  // namespace forms
