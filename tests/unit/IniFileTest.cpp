// Tests of the settings file object: reading rules, edits that keep every other line, refused
// writes, encodings and hostile files.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "forms/platform/win32/WideText.h"
#else
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "forms/Exceptions.h"
#include "forms/IniFiles.h"
#include "support/ScratchMount.h"
#include "support/TempFolder.h"

namespace forms {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

using test::ReadAll;
using test::TempFolder;
using test::WriteAll;

// UTF-16 with its byte order mark, made here rather than by the code under test.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  return out;
}

class IniFileTest : public ::testing::Test {
 protected:
  fs::path File() const { return folder_.Path() / "orvanta.ini"; }
  TIniFile Ini() const { return TIniFile(File().string()); }
  void Given(std::string_view bytes) const { WriteAll(File(), bytes); }
  std::string Contents() const { return ReadAll(File()); }

  // The three writes of a save at close.
  static void Save(TIniFile ini, int color, std::string_view image, std::string_view protect) {
    ini.WriteInteger("Window", "Color", color);
    ini.WriteString("Window", "ImageFile", image);
    ini.WriteString("Protect", "Protect", protect);
  }

  TempFolder folder_;
};

// Runs `write` and returns the message of the EIniFileException it must throw.
template <typename Write>
std::string RefusalOf(Write write) {
  try {
    write();
  } catch (const EIniFileException& error) {
    return error.what();
  }
  ADD_FAILURE() << "the write was not refused";
  return {};
}

// --- Reading ---------------------------------------------------------------------------

struct ReadCase {
  const char* what;
  std::string file;
  const char* section;
  const char* key;
  std::optional<std::string> expected;  // std::nullopt: the default
};

TEST_F(IniFileTest, ReadsAsTheSystemsIniFunctionsDo) {
  const std::string dup = "[W]\r\na=1\r\n[X]\r\n[w]\r\nb=2\r\n";
  const std::string notSection = "[A]\r\nSec]\r\nk=1\r\n";
  const ReadCase cases[] = {
      {"other letter case", "[window]\r\ncolor=Shift\r\n", "WINDOW", "Color", "Shift"},
      {"spaces around the arguments", "[Window]\r\nColor=1\r\n", "  Window ", " Color  ", "1"},
      {"a tab in an argument is no space", "[Window]\r\nColor=1\r\n", "\tWindow", "Color", {}},
      {"blanks before [ and inside", " \t[ \tWindow\t ]\r\nColor=1\r\n", "Window", "Color", "1"},
      {"blanks around key and value", "[W]\r\n \tColor\t =  5 \t\r\n", "W", "Color", "5"},
      {"first duplicate key wins", "[W]\r\nk=1\r\nk=2\r\n", "W", "k", "1"},
      {"first copy of a section is searched", dup, "W", "a", "1"},
      {"second copy is not", dup, "W", "b", {}},
      {"a section ends at the next header", "[W]\r\n[X]\r\nk=1\r\n", "W", "k", {}},
      {"line without = is no key", "[W]\r\nColor\r\n", "W", "Color", {}},
      {"; after blanks is a comment", "[W]\r\n \t;k=1\r\n", "W", ";k", {}},
      {"# is no comment", "[W]\r\n#k=1\r\n", "W", "#k", "1"},
      {"no inline comments", "[W]\r\nk=v ;x\r\n", "W", "k", "v ;x"},
      {"text after ] is ignored", "[W]k=v\r\n", "W", "k", {}},
      {"section ends at first ]", "[sec]whoops]\r\nk=1\r\n", "sec", "k", "1"},
      {"section without ]", "[Sec\r\nk=1\r\n", "Sec", "k", "1"},
      {"Sec] is no header", notSection, "A", "k", "1"},
      {"nor a section named Sec", notSection, "Sec", "k", {}},
      {"double quotes removed", "[W]\r\nk=  \"  v  \"  \r\n", "W", "k", "  v  "},
      {"single quotes removed", "[W]\r\nk='  v  '\r\n", "W", "k", "  v  "},
      {"only one pair removed", "[W]\r\nk=\"\"v\"\"\r\n", "W", "k", "\"v\""},
      {"mismatched quotes kept", "[W]\r\nk=\"v'\r\n", "W", "k", "\"v'"},
      {"a lone quote kept", "[W]\r\nk=\"\r\n", "W", "k", "\""},
      {"empty value", "[W]\r\nk=\r\n", "W", "k", ""},
      {"blank value", "[W]\r\nk= \t \r\n", "W", "k", ""},
      {"= in the value", "[W]\r\nk=a=b\r\n", "W", "k", "a=b"},
      {"missing key", "[W]\r\nk=1\r\n", "W", "j", {}},
      {"missing section", "[W]\r\nk=1\r\n", "X", "k", {}},
      {"empty key argument", "[W]\r\n=1\r\n", "W", "", {}},
      {"key before any section", "k=1\r\n[W]\r\n", "W", "k", {}},
      {"LF line ends", "[W]\nk=1\nj=2\n", "W", "j", "2"},
      {"CR line ends", "[W]\rk=1\rj=2", "W", "j", "2"},
      {"mixed line ends", "[W]\r\nk=1\rj=2\n", "W", "j", "2"},
      {"NUL ends a value", "[W]\r\n\0\0\r\nk=ab\0cd\r\n"s, "W", "k", "ab"},
      {"UTF-8 names and value", "[\u753B\u9762]\r\n\u8272=\u9ED2\r\n", "\u753B\u9762", "\u8272",
       "\u9ED2"},
      {"case folding is ASCII only", "[\u00C4]\r\nk=1\r\n", "\u00E4", "k", {}},
  };
  for (const auto& c : cases) {
    Given(c.file);
    EXPECT_EQ(Ini().ReadString(c.section, c.key, "<default>"), c.expected.value_or("<default>"))
        << c.what;
  }
}

TEST_F(IniFileTest, ReadsIntegersInDecimalAndHexadecimal) {
  const struct {
    std::string text;
    int expected;  // 77: the default
  } cases[] = {
      {"0x2", 2},
      {"$3", 3},
      {"two", 77},
      {"-1", -1},
      {"0", 0},
      {"+12", 12},
      {"0012", 12},
      {"\"12\"", 12},
      {"  12  ", 12},
      {"0x1F", 31},
      {"0X1f", 31},
      {"$1f", 31},
      {"$FFFFFFFF", -1},
      {"0x80000000", INT_MIN},
      {"0x0000000F", 15},
      {"$123456789", 77},
      {"2147483647", INT_MAX},
      {"2147483648", 77},
      {"-2147483648", INT_MIN},
      {"-2147483649", 77},
      {"99999999999999999999999", 77},
      {"x1F", 77},
      {"0x", 77},
      {"0xG", 77},
      {"0x-1", 77},
      {"-0x1", 77},
      {"-$1", 77},
      {"$", 77},
      {"+", 77},
      {"-", 77},
      {"", 77},
      {"12abc", 77},
      {"12 ;c", 77},
      {"1 2", 77},
      {"1.5", 77},
      {"\uFF11", 77},  // full-width digit one
  };
  for (const auto& c : cases) {
    Given("[Window]\r\nColor=" + c.text + "\r\n");
    EXPECT_EQ(Ini().ReadInteger("Window", "Color", 77), c.expected) << "\"" << c.text << "\"";
  }
}

TEST_F(IniFileTest, LongValuesReadBackCutTo2047Characters) {
  const struct {
    const char* what;
    std::string value;
    std::string expected;
  } cases[] = {
      {"3000 characters", std::string(3000, 'a'), std::string(2047, 'a')},
      {"exactly 2047", std::string(2047, 'a'), std::string(2047, 'a')},
      {"cut counts characters", std::string(2046, 'a') + "\u753B\u50CF",
       std::string(2046, 'a') + "\u753B"},
      {"quotes go before the cut", "\"" + std::string(2047, 'b') + "\"", std::string(2047, 'b')},
      {"a line of megabytes", std::string(5 << 20, 'c'), std::string(2047, 'c')},
  };
  for (const auto& c : cases) {
    Ini().WriteString("Window", "ImageFile", c.value);
    EXPECT_EQ(Ini().ReadString("Window", "ImageFile", ""), c.expected) << c.what;
  }
}

TEST_F(IniFileTest, FileThatCannotBeReadGivesDefaults) {
  const auto expectDefaults = [](const TIniFile& ini, const char* what) {
    EXPECT_EQ(ini.ReadInteger("Window", "Color", 7), 7) << what;
    EXPECT_EQ(ini.ReadString("Protect", "Protect", "none"), "none") << what;
  };
  expectDefaults(Ini(), "missing file");
  expectDefaults(TIniFile((folder_.Path() / "no" / "orvanta.ini").string()), "missing folder");
  fs::create_directory(File());
  expectDefaults(Ini(), "a folder in its place");
}

// A file that grew far past any settings file's size is still read and written; only one
// past the limit, which no settings file reaches, reads as defaults and refuses writes.
TEST_F(IniFileTest, LargeFilesAreReadAndOnlyOnesPastTheLimitRefused) {
  const std::string start = "[Window]\r\nColor=5\r\n";
  Given(start);
  fs::resize_file(File(), 20 * 1024 * 1024);  // the rest is NUL bytes: one line that is no key
  EXPECT_EQ(Ini().ReadInteger("Window", "Color", 0), 5) << "20 MiB";
  Ini().WriteString("Window", "ImageFile", "x");
  EXPECT_EQ(Ini().ReadString("Window", "ImageFile", ""), "x");

  fs::resize_file(File(), kMaxFileBytes + 1);
  EXPECT_EQ(Ini().ReadInteger("Window", "Color", 0), 0) << "past the limit";
  EXPECT_NE(RefusalOf([&] { Ini().WriteInteger("Window", "Color", 1); }).find("larger than"),
            std::string::npos);
  EXPECT_EQ(fs::file_size(File()), kMaxFileBytes + 1);
  std::ifstream head(File(), std::ios::binary);
  std::string first(start.size(), '\0');
  head.read(first.data(), static_cast<std::streamsize>(first.size()));
  EXPECT_EQ(first, start);
}

// --- Writing ---------------------------------------------------------------------------

TEST_F(IniFileTest, NewFileHasTheSystemsLayoutAndReadsBack) {
  Save(Ini(), 0, "", "none");
  EXPECT_EQ(Contents(), "[Window]\r\nColor=0\r\nImageFile=\r\n[Protect]\r\nProtect=none\r\n");

  Save(Ini(), 3, "C:\\\u753B\u50CF\\a.jpg", "Shift");
  EXPECT_EQ(Ini().ReadInteger("Window", "Color", 0), 3);
  EXPECT_EQ(Ini().ReadString("Window", "ImageFile", ""), "C:\\\u753B\u50CF\\a.jpg");
  EXPECT_EQ(Ini().ReadString("Protect", "Protect", "none"), "Shift") << "stored as given";
}

TEST_F(IniFileTest, WritesIntegersAsDecimalText) {
  for (const int value : {0, 3, -1, INT_MAX, INT_MIN}) {
    fs::remove(File());
    Ini().WriteInteger("Window", "Color", value);
    EXPECT_EQ(Contents(), "[Window]\r\nColor=" + std::to_string(value) + "\r\n");
    EXPECT_EQ(Ini().ReadInteger("Window", "Color", 77), value);
  }
}

struct EditCase {
  const char* what;
  std::string before;
  const char* section;
  const char* key;
  std::string value;
  std::string after;
};

TEST_F(IniFileTest, EditsChangeOnlyTheirLine) {
  const EditCase cases[] = {
      {"replace keeps the key's spelling and the blanks around =", "[window]\r\n  COLOR = 5 \r\n",
       "Window", "Color", "0", "[window]\r\n  COLOR = 0\r\n"},
      {"replace keeps the line's own break", "[W]\nk=5\r\nj=1\n", "W", "k", "0",
       "[W]\nk=0\r\nj=1\n"},
      {"replace an unterminated last line", "[W]\r\nk=5", "W", "k", "0", "[W]\r\nk=0"},
      {"replace with an empty value", "[W]\r\nk=5\r\n", "W", "k", "", "[W]\r\nk=\r\n"},
      {"only the first duplicate key", "[W]\r\nk=1\r\nk=2\r\n", "W", "k", "9",
       "[W]\r\nk=9\r\nk=2\r\n"},
      {"only the first copy of a section", "[W]\r\na=1\r\n[W]\r\nk=2\r\n", "W", "k", "9",
       "[W]\r\na=1\r\nk=9\r\n[W]\r\nk=2\r\n"},
      {"new key after the last key line, above blanks and comments",
       "[Window]\r\nColor=1\r\n\r\n; next\r\n[Protect]\r\n", "Window", "ImageFile", "a.jpg",
       "[Window]\r\nColor=1\r\nImageFile=a.jpg\r\n\r\n; next\r\n[Protect]\r\n"},
      {"new key under the header of a section without keys",
       "[Window]\r\n;Color=1\r\n[Protect]\r\n", "Window", "Color", "0",
       "[Window]\r\nColor=0\r\n;Color=1\r\n[Protect]\r\n"},
      {"new key after an unterminated last line", "[W]\r\nk=1", "W", "j", "2",
       "[W]\r\nk=1\r\nj=2\r\n"},
      {"new section at the end", "[W]\r\nk=1\r\n\r\n", "P", "p", "x",
       "[W]\r\nk=1\r\n\r\n[P]\r\np=x\r\n"},
      {"new section after an unterminated last line", "[W]\r\nk=1", "P", "p", "x",
       "[W]\r\nk=1\r\n[P]\r\np=x\r\n"},
      {"into an empty file", "", "W", "k", "0", "[W]\r\nk=0\r\n"},
      {"a file without line breaks gets CRLF", "; settings", "W", "k", "0",
       "; settings\r\n[W]\r\nk=0\r\n"},
      {"an LF file gets LF", "[W]\nk=1\n", "P", "p", "x", "[W]\nk=1\n[P]\np=x\n"},
      {"a CR file gets CR", "[W]\rk=1", "W", "j", "2", "[W]\rk=1\rj=2\r"},
      // Found by fuzz/ini_fuzzer: the new line's lone CR joined the LF of the blank line below.
      {"a CR break never joins the LF that follows", "[W]\rk=1\n\n[P]\r", "W", "j", "2",
       "[W]\rk=1\nj=2\r\n\n[P]\r"},
      {"a key before any section is not the section's", "k=5\r\n[W]\r\n", "W", "k", "0",
       "k=5\r\n[W]\r\nk=0\r\n"},
      {"a key in another section is not this one's", "[P]\r\nk=5\r\n", "W", "k", "0",
       "[P]\r\nk=5\r\n[W]\r\nk=0\r\n"},
      {"header with blanks and text after ]", "[ Window ] ; main\r\nColor=1\r\n", "Window", "Color",
       "0", "[ Window ] ; main\r\nColor=0\r\n"},
      {"arguments lose their spaces", "", " Window ", " Color ", "0", "[Window]\r\nColor=0\r\n"},
      {"value written verbatim", "", "W", "k", "  \"q\" ;# ", "[W]\r\nk=  \"q\" ;# \r\n"},
  };
  for (const auto& c : cases) {
    Given(c.before);
    Ini().WriteString(c.section, c.key, c.value);
    EXPECT_EQ(Contents(), c.after) << c.what;
  }
}

TEST_F(IniFileTest, HandEditedFileSurvivesASaveByteForByte) {
  const std::string head =
      "\x01 written by hand \u00E9\r\n"
      "; comment\n"
      "# not a comment=1\r\n"
      "   \t \r\n"
      "[Other]\r\n"
      "Color=9\r\n"
      "\r\n"
      "[WINDOW]   ; the main one\r\n"
      "  color = 2   \n"
      "Unknown=keep me \r\n";
  const std::string middle =
      "\r\n"
      "; trailing comment of the section\r"
      "\0\0 binary \r\n"s
      "[Window]\r\n"
      "ImageFile=second copy, never read\r\n"
      "[protect]\n"
      "Protect = \"mouse\"";
  Given(head + middle);
  EXPECT_EQ(Ini().ReadString("Protect", "Protect", ""), "mouse");

  Save(Ini(), 3, "C:\\\u753B\u50CF.jpg", "shift");
  const std::string expected =
      "\x01 written by hand \u00E9\r\n"
      "; comment\n"
      "# not a comment=1\r\n"
      "   \t \r\n"
      "[Other]\r\n"
      "Color=9\r\n"
      "\r\n"
      "[WINDOW]   ; the main one\r\n"
      "  color = 3\n"
      "Unknown=keep me \r\n"
      "ImageFile=C:\\\u753B\u50CF.jpg\r\n" +
      middle.substr(0, middle.rfind('"') - 6) + "shift";
  EXPECT_EQ(Contents(), expected);
}

TEST_F(IniFileTest, DeletedFileIsCreatedAgainByTheNextWrite) {
  Save(Ini(), 1, "a.jpg", "mouse");
  fs::remove(File());
  EXPECT_EQ(Ini().ReadInteger("Window", "Color", 0), 0);
  Save(Ini(), 2, "", "none");
  EXPECT_EQ(Contents(), "[Window]\r\nColor=2\r\nImageFile=\r\n[Protect]\r\nProtect=none\r\n");
}

TEST_F(IniFileTest, RefusesWhatWouldBreakTheLineStructure) {
  const struct {
    std::string section, key, value, reason;
  } cases[] = {
      {"W", "k", "a\rb", "line break"},
      {"W", "k", "a\nb", "line break"},
      {"W", "k", "a\0b"s, "NUL"},
      {"W", "k", "\xFF", "UTF-8"},
      {"", "k", "v", "empty section"},
      {"   ", "k", "v", "empty section"},
      {"W", "", "v", "empty key"},
      {"W\t", "k", "v", "control character"},
      {"W", "k\n", "v", "control character"},
      {"a]b", "k", "v", "']'"},
      {"W", "k=x", "v", "'='"},
      {"W", "[k", "v", "section"},
      {"W", ";k", "v", "comment"},
      {"W", "\x80", "v", "UTF-8"},
  };
  const std::string before = "[W]\r\nk=1\r\n";
  Given(before);
  for (const auto& c : cases) {
    const auto message = RefusalOf([&] { Ini().WriteString(c.section, c.key, c.value); });
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
  EXPECT_EQ(Contents(), before);
}

// --- Refused writes --------------------------------------------------------------------

// The reason a refusal names: the C library's text on POSIX systems, the system's message
// on Windows.
enum class Fault { kAccessDenied, kFolderMissing, kNotAFolder };

std::string ReasonText(Fault fault) {
#ifdef _WIN32
  switch (fault) {
    case Fault::kAccessDenied: return win32::SystemErrorText(ERROR_ACCESS_DENIED);
    case Fault::kFolderMissing:
    case Fault::kNotAFolder: return win32::SystemErrorText(ERROR_PATH_NOT_FOUND);
  }
#else
  switch (fault) {
    case Fault::kAccessDenied: return std::strerror(EACCES);
    case Fault::kFolderMissing: return std::strerror(ENOENT);
    case Fault::kNotAFolder: return std::strerror(ENOTDIR);
  }
#endif
  return {};
}

TEST_F(IniFileTest, ReadOnlyFileIsLeftAlone) {
  const std::string before = "[Window]\r\nColor=1\r\n";
  Given(before);
  fs::permissions(File(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const auto message = RefusalOf([&] { Ini().WriteInteger("Window", "Color", 2); });
  EXPECT_NE(message.find(ReasonText(Fault::kAccessDenied)), std::string::npos) << message;
  EXPECT_EQ(Contents(), before);
  EXPECT_EQ(fs::status(File()).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(IniFileTest, MissingOrVanishedFolderIsNotCreated) {
  const fs::path folder = folder_.Path() / "program";
  fs::create_directory(folder);
  const TIniFile ini((folder / "orvanta.ini").string());
  ini.ReadInteger("Window", "Color", 0);
  fs::remove_all(folder);  // the folder goes away while the program runs
  const auto message = RefusalOf([&] { Save(ini, 0, "", "none"); });
  EXPECT_NE(message.find(ReasonText(Fault::kFolderMissing)), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(IniFileTest, PathThroughARegularFileIsRefused) {
  Given("not a folder");
  const auto message = RefusalOf(
      [&] { TIniFile((File() / "orvanta.ini").string()).WriteInteger("Window", "Color", 0); });
  EXPECT_NE(message.find(ReasonText(Fault::kNotAFolder)), std::string::npos) << message;
  EXPECT_EQ(Contents(), "not a folder");
}

TEST_F(IniFileTest, FolderInPlaceOfTheFileIsLeftAlone) {
  fs::create_directory(File());
  RefusalOf([&] { Ini().WriteInteger("Window", "Color", 0); });
  EXPECT_TRUE(fs::is_directory(File()));
}

#ifndef _WIN32
using test::ScratchMount;

TEST_F(IniFileTest, ReadOnlyFolderRefusesTheWrite) {
  const fs::path folder = folder_.Path() / "readonly";
  const TIniFile existing((folder / "orvanta.ini").string());
  const TIniFile fresh((folder / "other.ini").string());
  ScratchMount mount(folder, 1 << 20);
  Save(existing, 1, "a.jpg", "shift");
  const std::string before = ReadAll(folder / "orvanta.ini");
  std::string reason;
  if (mount.Mounted() && mount.MakeReadOnly()) {
    reason = std::strerror(EROFS);
  } else if (::geteuid() != 0) {
    // A writable file in a closed folder is rewritten in place: both are closed here.
    fs::permissions(folder / "orvanta.ini", fs::perms::owner_read);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    reason = std::strerror(EACCES);
  } else {
    GTEST_SKIP() << "running as root without the right to mount a read-only file system";
  }
  const auto message = RefusalOf([&] { Save(existing, 2, "b.jpg", "none"); });
  EXPECT_NE(message.find(reason), std::string::npos) << message;
  EXPECT_EQ(ReadAll(folder / "orvanta.ini"), before);
  EXPECT_EQ(existing.ReadString("Window", "ImageFile", ""), "a.jpg");
  RefusalOf([&] { Save(fresh, 0, "", "none"); });
  EXPECT_FALSE(fs::exists(folder / "other.ini"));
  std::error_code ignored;  // a read-only mount refuses this; it only matters for chmod
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
}

TEST_F(IniFileTest, FullDiskKeepsTheOldFile) {
  const fs::path folder = folder_.Path() / "full";
  ScratchMount mount(folder, 64 * 1024);
  if (!mount.Mounted()) GTEST_SKIP() << "no right to mount a small file system to fill";
  TIniFile ini((folder / "orvanta.ini").string());
  Save(ini, 1, "a.jpg", "shift");
  const std::string before = ReadAll(folder / "orvanta.ini");
  {
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
  }
  const auto message =
      RefusalOf([&] { ini.WriteString("Window", "ImageFile", std::string(20000, 'p')); });
  EXPECT_NE(message.find(std::strerror(ENOSPC)), std::string::npos) << message;
  EXPECT_EQ(ReadAll(folder / "orvanta.ini"), before);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 2u) << "no temporary file is left behind";
}

// From now on in this process the system has no unnamed temporary files: opening one fails
// as it does on a file system without them. False where such a filter cannot be set.
bool RefuseUnnamedFiles() {
#if defined(__x86_64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),  // the flags
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A save killed at any moment: each of its writes replaces the whole file or nothing, so what
// is left is always a complete file whose every value is the old or the new one; never a
// truncated, empty or missing file. The child saves two settings alternately until killed.
// Whatever temporary file a killed save leaves is gone after the next save. Both kinds of
// temporary file: unnamed until complete, and named from the start, as where the system or
// the file system has no unnamed ones.
TEST_F(IniFileTest, SaveKilledAtAnyMomentLeavesACompleteFile) {
  struct Values {
    int color;
    std::string image;
    std::string protect;
  };
  const Values first{1, "C:\\pictures\\first.jpg", "shift"};
  const Values second{3, std::string(300, 'x') + ".bmp", "mouse"};
  Save(Ini(), first.color, first.image, first.protect);
  std::set<std::string> complete;  // every mix of the two saves' values, in the file's layout
  for (const int color : {first.color, second.color}) {
    for (const std::string& image : {first.image, second.image}) {
      for (const std::string& protect : {first.protect, second.protect}) {
        complete.insert("[Window]\r\nColor=" + std::to_string(color) + "\r\nImageFile=" + image +
                        "\r\n[Protect]\r\nProtect=" + protect + "\r\n");
      }
    }
  }
  ASSERT_EQ(complete.count(Contents()), 1u) << Contents();

  constexpr int kNoFilter = 5;
  bool namedRan = false;
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary files" : "unnamed temporary files");
    for (int round = 0; round < 150; ++round) {
      const pid_t child = ::fork();
      ASSERT_NE(child, -1) << std::strerror(errno);
      if (child == 0) {
        if (named && !RefuseUnnamedFiles()) ::_exit(kNoFilter);
        for (bool odd = false;; odd = !odd) {
          const Values& values = odd ? first : second;
          try {
            Save(Ini(), values.color, values.image, values.protect);
          } catch (...) {
            ::_exit(3);
          }
        }
      }
      ::usleep(static_cast<useconds_t>(delayMicroseconds(random)));
      ::kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      if (WIFEXITED(status) && WEXITSTATUS(status) == kNoFilter) break;
      ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself: a write was refused";
      namedRan = namedRan || named;
      const std::string left = Contents();
      ASSERT_EQ(complete.count(left), 1u) << "after round " << round << ": [" << left << "]";
    }
    Save(Ini(), first.color, first.image, first.protect);
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder_.Path())) {
      entries.insert(entry.path().filename().string());
    }
    EXPECT_EQ(entries, std::set<std::string>{"orvanta.ini"});
  }
  if (!namedRan) GTEST_SKIP() << "no system-call filter here to take unnamed files away";
}

#endif  // mounts, root and killed child processes: POSIX systems only

// --- Encodings -------------------------------------------------------------------------

TEST_F(IniFileTest, Utf8ByteOrderMarkIsEncodingNotText) {
  Given("\xEF\xBB\xBF[Window]\r\nColor=3\r\n");
  EXPECT_EQ(Ini().ReadInteger("Window", "Color", 0), 3) << "the first section is reachable";
  Ini().WriteString("Protect", "Protect", "\u30DE\u30A6\u30B9");
  EXPECT_EQ(Contents(),
            "\xEF\xBB\xBF[Window]\r\nColor=3\r\n[Protect]\r\nProtect=\u30DE\u30A6\u30B9\r\n");
}

TEST_F(IniFileTest, Utf16FileStaysUtf16WithItsMark) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "UTF-16BE" : "UTF-16LE");
    Given(Utf16(u"[Window]\r\nImageFile=\u753B\u50CF\U0001F600.jpg\r\n", bigEndian));
    EXPECT_EQ(Ini().ReadString("Window", "ImageFile", ""), "\u753B\u50CF\U0001F600.jpg");
    Ini().WriteInteger("Window", "Color", 2);
    Ini().WriteString("Protect", "Protect", "shift");
    EXPECT_EQ(Contents(), Utf16(u"[Window]\r\nImageFile=\u753B\u50CF\U0001F600.jpg\r\nColor=2\r\n"
                                u"[Protect]\r\nProtect=shift\r\n",
                                bigEndian));
  }
}

TEST_F(IniFileTest, Cp932FileReadsAndKeepsItsBytes) {
  // ImageFile=C:\画像\a.jpg and a comment コメント, as a Japanese Windows tool wrote them.
  const std::string before =
      "[Window]\r\nImageFile=C:\\\x89\xE6\x91\x9C\\a.jpg\r\n; \x83\x52\x83\x81\x83\x93\x83\x67\r\n";
  Given(before);
  EXPECT_EQ(Ini().ReadString("Window", "ImageFile", ""), "C:\\\u753B\u50CF\\a.jpg");

  Ini().WriteString("Protect", "Protect", "shift");
  EXPECT_EQ(Contents(), before + "[Protect]\r\nProtect=shift\r\n");

  Ini().WriteString("Window", "ImageFile", "D:\\\u5199\u771F.jpg");  // 写真: has CP932 bytes
  EXPECT_EQ(Contents(),
            "[Window]\r\nImageFile=D:\\\x8E\xCA\x90\x5E.jpg\r\n; "
            "\x83\x52\x83\x81\x83\x93\x83\x67\r\n[Protect]\r\nProtect=shift\r\n");
}

TEST_F(IniFileTest, Cp932FileBecomesUtf8WhenAValueHasNoCp932Form) {
  Given("[Window]\r\nImageFile=\x89\xE6\x91\x9C.jpg\r\n; \x83\x52\x83\x81\x83\x93\x83\x67\n");
  Ini().WriteString("Window", "ImageFile", "\U0001F600.jpg");
  EXPECT_EQ(Contents(), "[Window]\r\nImageFile=\U0001F600.jpg\r\n; \u30B3\u30E1\u30F3\u30C8\n");
  EXPECT_EQ(Ini().ReadString("Window", "ImageFile", ""), "\U0001F600.jpg");
}

TEST_F(IniFileTest, Cp932FileThatWouldPassForUtf8BecomesUtf8) {
  // A's bytes are UTF-8 for あ but CP932 for 縺 and a stray lead byte; B's bytes (CP932 あ)
  // are what makes the file CP932. Once B is plain ASCII, the same bytes would read as UTF-8.
  Given("[W]\r\nA=\xE3\x81\x82\r\nB=\x82\xA0\r\n");
  ASSERT_EQ(Ini().ReadString("W", "A", ""), "\u7E3A\uFFFD");
  Ini().WriteString("W", "B", "x");
  EXPECT_EQ(Ini().ReadString("W", "A", ""), "\u7E3A\uFFFD");
  EXPECT_EQ(Ini().ReadString("W", "B", ""), "x");
}

// --- Hostile files -----------------------------------------------------------------------

TEST_F(IniFileTest, ByteOrderMarkAloneIsAnEmptyFile) {
  const struct {
    std::string mark;
    std::string afterWrite;
  } cases[] = {
      {"\xEF\xBB\xBF", "\xEF\xBB\xBF[W]\r\nk=1\r\n"},
      {"\xFF\xFE", Utf16(u"[W]\r\nk=1\r\n", false)},
      {"\xFE\xFF", Utf16(u"[W]\r\nk=1\r\n", true)},
  };
  for (const auto& c : cases) {
    Given(c.mark);
    EXPECT_EQ(Ini().ReadString("W", "k", "default"), "default");
    Ini().WriteInteger("W", "k", 1);
    EXPECT_EQ(Contents(), c.afterWrite);
  }
}

TEST_F(IniFileTest, BrokenUtf16KeepsItsBytesAndItsAlignment) {
  // A comment with a lone high surrogate, a value with a lone low one, and an odd last byte.
  const std::string comment = Utf16(u";\xD800x\r\n", false).substr(2);
  Given(Utf16(u"[W]\r\n", false) + comment + Utf16(u"k=\xDC00\r\n", false).substr(2) + "\x41");
  EXPECT_EQ(Ini().ReadString("W", "k", ""), "\uFFFD");
  Ini().WriteString("W", "j", "2");
  Ini().WriteString("P", "p", "3");
  EXPECT_EQ(Contents(), Utf16(u"[W]\r\n", false) + comment +
                            Utf16(u"k=\xDC00\r\nj=2\r\n[P]\r\np=3\r\n", false).substr(2));
  EXPECT_EQ(Ini().ReadString("P", "p", ""), "3");
}

TEST_F(IniFileTest, LinesOfMegabytesPassThrough) {
  const std::string longComment = ";" + std::string(6 << 20, '-') + "\r\n";
  Given(longComment + "[Window]\r\nColor=1\r\n" + longComment);
  EXPECT_EQ(Ini().ReadInteger("Window", "Color", 0), 1);
  Ini().WriteString("Window", "ImageFile", "a.jpg");
  EXPECT_EQ(Contents(), longComment + "[Window]\r\nColor=1\r\nImageFile=a.jpg\r\n" + longComment);
}

}  // namespace
}  // namespace forms
