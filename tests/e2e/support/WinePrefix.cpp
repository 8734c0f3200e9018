// Making the prefix with wineboot and regedit, and reading its registry files.
#include "support/WinePrefix.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace forms::e2e {
namespace {

constexpr const char* kWineServer = "/usr/bin/wineserver";
// Bounds only faults: a cold 64-bit prefix takes about 15 s, a regedit run a second or two.
constexpr Millis kRegistryEditTimeout{180000};
constexpr Millis kServerEndTimeout{30000};

::testing::AssertionResult RunToEnd(const std::vector<std::string>& argv,
                                    Millis timeout = kRegistryEditTimeout) {
  TempFolder logs("orvanta-e2e-wine");
  ChildProcess process(argv, logs.path(), logs.path() / "out.txt", logs.path() / "err.txt");
  const auto status = process.WaitForExit(timeout);
  if (status && status->ExitedWithZero()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << ": "
                                       << (status ? status->ToString() : "still running") << "\n"
                                       << ReadWholeFile(logs.path() / "err.txt");
}

// Japanese text shows as boxes until Wine maps the Japanese UI fonts to installed ones. The
// forms ask for their font by its Japanese name, without which Latin letters in the dialog
// draw as boxes; that name needs a Unicode registry file.
constexpr std::u16string_view kFontReplacements =
    u"Windows Registry Editor Version 5.00\r\n\r\n"
    u"[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"
    u"\"MS UI Gothic\"=\"IPAGothic\"\r\n"
    u"\"MS Gothic\"=\"IPAGothic\"\r\n"
    u"\"MS PGothic\"=\"IPAPGothic\"\r\n"
    u"\"MS Mincho\"=\"IPAMincho\"\r\n"
    u"\"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF\"=\"IPAGothic\"\r\n"
    u"\"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF\"=\"IPAPGothic\"\r\n";
// The last of them as the server stores it in user.reg.
constexpr std::string_view kLastReplacementStored =
    R"("\xff2d\xff33 \xff30\x30b4\x30b7\x30c3\x30af"="IPAPGothic")";

std::string Utf16LeWithBom(std::u16string_view text) {
  std::string bytes = "\xff\xfe";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xff));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// A value of `[section]` in a Wine registry file (user.reg), e.g. "240 240 240".
std::optional<std::string> RegistryValue(const std::string& text, const std::string& section,
                                         const std::string& name) {
  std::istringstream lines(text);
  std::string line;
  bool inside = false;
  const std::string key = "\"" + name + "\"=\"";
  while (std::getline(lines, line)) {
    if (!line.empty() && line.front() == '[') {
      inside = line.rfind("[" + section + "]", 0) == 0;
    } else if (inside && line.rfind(key, 0) == 0) {
      const auto end = line.find('"', key.size());
      return line.substr(key.size(), end - key.size());
    }
  }
  return std::nullopt;
}

// Wine's processes (its loaders, its services and the programs, natively or under qemu) that
// run with WINEPREFIX set to `prefix`. Others inherit the variable from the test too: the
// window manager, the test itself.
bool IsWineProcess(const std::filesystem::path& proc_entry) {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink(proc_entry / "exe", error).string();
  return executable == "/usr/bin/qemu-i386-static" || executable.starts_with("/usr/lib/wine/");
}

std::vector<pid_t> PrefixProcesses(const std::filesystem::path& prefix) {
  const std::string wanted = "WINEPREFIX=" + prefix.string();
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (!IsWineProcess(entry.path())) continue;
    // The environment's variables, each ended by a NUL; unreadable once the process is gone.
    std::istringstream variables(ReadWholeFile(entry.path() / "environ"));
    for (std::string variable; std::getline(variables, variable, '\0');) {
      if (variable == wanted) {
        found.push_back(static_cast<pid_t>(std::stol(name)));
        break;
      }
    }
  }
  return found;
}

}  // namespace

std::string WindowsPath(const std::filesystem::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

::testing::AssertionResult PreparePrefix(const std::filesystem::path& prefix,
                                         const WineBuild& wine) {
  const bool made = std::filesystem::exists(prefix / "system.reg");
  const bool fonts =
      made && ReadWholeFile(prefix / "user.reg").find(kLastReplacementStored) != std::string::npos;
  if (made && fonts) return ::testing::AssertionSuccess();
  if (!made) {
    auto booted = ::testing::AssertionFailure();
    for (int attempt = 1; attempt <= wine.prefix_attempts && !booted; ++attempt) {
      if (attempt > 1) {
        EndPrefixProcesses(prefix);
        std::filesystem::remove_all(prefix);
      }
      booted = RunToEnd({wine.loader, "wineboot", "-i"}, wine.prefix_bound);
      // The processes it started, and the server, end a while after it.
      if (booted) booted = RunToEnd({kWineServer, "-w"}, wine.idle_bound);
    }
    if (!booted) {
      EndPrefixProcesses(prefix);
      return booted;
    }
  }
  TempFolder folder("orvanta-e2e-fonts");
  const auto file = folder.WriteFile("fonts.reg", Utf16LeWithBom(kFontReplacements));
  // A Unix path would read as a switch to regedit; its Z: name does not.
  if (auto added = RunToEnd({wine.loader, "regedit", "/S", WindowsPath(file)}, wine.prefix_bound);
      !added) {
    return added;
  }
  // The server writes the registry files when it ends; later runs read them from there.
  WaitUntilPrefixIsIdle(prefix, wine);
  if (ReadWholeFile(prefix / "user.reg").find(kLastReplacementStored) == std::string::npos) {
    return ::testing::AssertionFailure()
           << "the font replacements are not in " << prefix / "user.reg";
  }
  return ::testing::AssertionSuccess();
}

void WaitUntilPrefixIsIdle(const std::filesystem::path& prefix, const WineBuild& wine) {
  if (!RunToEnd({kWineServer, "-w"}, wine.idle_bound)) EndPrefixProcesses(prefix);
}

void EndPrefixProcesses(const std::filesystem::path& prefix) {
  RunToEnd({kWineServer, "-k"}, kServerEndTimeout);
  for (pid_t pid : PrefixProcesses(prefix)) kill(pid, SIGKILL);
  PollUntil(kServerEndTimeout, [&] { return PrefixProcesses(prefix).empty(); });
}

::testing::AssertionResult SetLogPixels(int dpi) {
  char value[9] = {};
  std::snprintf(value, sizeof value, "%08x", static_cast<unsigned>(dpi));
  TempFolder folder("orvanta-e2e-dpi");
  const auto file = folder.WriteFile(
      "dpi.reg", std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
                             "\"LogPixels\"=dword:") +
                     value + "\r\n");
  return RunToEnd({kWine64.loader, "regedit", "/S", WindowsPath(file)});
}

std::optional<Rgb> WineButtonFace(const std::filesystem::path& prefix) {
  const auto value =
      RegistryValue(ReadWholeFile(prefix / "user.reg"), "Control Panel\\\\Colors", "ButtonFace");
  if (!value) return std::nullopt;
  std::istringstream numbers(*value);
  int r = -1;
  int g = -1;
  int b = -1;
  if (!(numbers >> r >> g >> b) || std::min({r, g, b}) < 0 || std::max({r, g, b}) > 255) {
    return std::nullopt;
  }
  return Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
             static_cast<std::uint8_t>(b)};
}

}  // namespace forms::e2e
