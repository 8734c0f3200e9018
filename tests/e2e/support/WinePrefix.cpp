// Making the prefix with wineboot and regedit, and reading its registry files.
#include "support/WinePrefix.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace forms::e2e {
namespace {

constexpr Millis kPrefixTimeout{180000};  // a cold prefix takes about 15 s; bounds only faults

::testing::AssertionResult RunToEnd(const std::vector<std::string>& argv) {
  TempFolder logs("orvanta-e2e-wine");
  ChildProcess process(argv, logs.path(), logs.path() / "out.txt", logs.path() / "err.txt");
  const auto status = process.WaitForExit(kPrefixTimeout);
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

}  // namespace

std::string WindowsPath(const std::filesystem::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

::testing::AssertionResult PreparePrefix(const std::filesystem::path& prefix) {
  const bool made = std::filesystem::exists(prefix / "system.reg");
  const bool fonts =
      made && ReadWholeFile(prefix / "user.reg").find(kLastReplacementStored) != std::string::npos;
  if (made && fonts) return ::testing::AssertionSuccess();
  if (!made) {
    if (auto booted = RunToEnd({kWine64Loader, "wineboot", "-i"}); !booted) return booted;
  }
  TempFolder folder("orvanta-e2e-fonts");
  const auto file = folder.WriteFile("fonts.reg", Utf16LeWithBom(kFontReplacements));
  // A Unix path would read as a switch to regedit; its Z: name does not.
  if (auto added = RunToEnd({kWine64Loader, "regedit", "/S", WindowsPath(file)}); !added) {
    return added;
  }
  // The server writes the registry files when it ends; later runs read them from there.
  return RunToEnd({"/usr/bin/wineserver", "-w"});
}

::testing::AssertionResult SetLogPixels(int dpi) {
  char value[9] = {};
  std::snprintf(value, sizeof value, "%08x", static_cast<unsigned>(dpi));
  TempFolder folder("orvanta-e2e-dpi");
  const auto file = folder.WriteFile(
      "dpi.reg", std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
                             "\"LogPixels\"=dword:") +
                     value + "\r\n");
  return RunToEnd({kWine64Loader, "regedit", "/S", WindowsPath(file)});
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
