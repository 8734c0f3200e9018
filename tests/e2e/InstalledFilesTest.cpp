// The files an installation puts beside the program, checked the way the desktop checks
// them: the validators of desktop entries and AppStream metadata, a launcher's reading of
// the menu entry's command, and the icon theme's index and cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "forms/graphics/codecs/IcoDecoder.h"
#include "forms/graphics/codecs/PngDecoder.h"
#include "support/IconThemeCache.h"
#include "support/Installation.h"
#include "support/TempFolder.h"

namespace forms::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kProgramIcon = ORVANTA_SOURCE_DIR "/resources/orvanta.ico";

std::vector<std::uint8_t> Bytes(const fs::path& file) {
  const std::string text = ReadWholeFile(file);
  return {text.begin(), text.end()};
}

// The sizes of the entries in an icon file's directory (a width or height of 0 means 256).
std::set<std::pair<int, int>> IconSizes(const std::vector<std::uint8_t>& ico) {
  std::set<std::pair<int, int>> sizes;
  const std::size_t count = ico.size() < 6 ? 0 : ico[4] | (ico[5] << 8);
  for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= ico.size(); ++i) {
    const int width = ico[6 + 16 * i];
    const int height = ico[6 + 16 * i + 1];
    sizes.insert({width == 0 ? 256 : width, height == 0 ? 256 : height});
  }
  return sizes;
}

std::string ValueOf(const std::string& entry, const std::string& key) {
  std::smatch match;
  if (!std::regex_search(entry, match, std::regex("(^|\n)" + key + "=([^\n]*)"))) return {};
  return match[2];
}

// A launcher's reading of an Exec value that holds one quoted argument: first the escapes
// of a string value, then those inside double quotes, then the doubled percent sign.
std::string ProgramOfExec(const std::string& exec) {
  std::string text;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] != '\\' || i + 1 == exec.size()) {
      text += exec[i];
      continue;
    }
    const char next = exec[++i];
    text += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
  }
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return "not quoted: " + text;
  std::string argument;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '\\' && i + 2 < text.size()) ++i;
    argument += text[i];
    if (text[i] == '%' && i + 2 < text.size() && text[i + 1] == '%') ++i;
  }
  return argument;
}

// A validator's report with no finding of any severity: errors, warnings, infos, pedantic.
::testing::AssertionResult Clean(const std::string& what, const ToolRun& run) {
  const auto ran = Succeeded(what, run);
  if (!ran) return ran;
  if (std::regex_search(run.output, std::regex("(^|\n)\\s*[EWIP]: "))) {
    return ::testing::AssertionFailure() << what << " reports findings:\n" << run.output;
  }
  return ::testing::AssertionSuccess();
}

class InstalledFilesTest : public ::testing::Test {
 protected:
  // One installation for the suite, into a prefix with a space in its name, as a home
  // folder may have.
  static void SetUpTestSuite() {
    prefix_ = std::make_unique<TempFolder>("orvanta installed files");
    installed_ = InstallInto(prefix_->path());
  }
  static void TearDownTestSuite() { prefix_.reset(); }

  void SetUp() override { ASSERT_TRUE(installed_); }

  static fs::path Prefix() { return prefix_->path(); }
  static fs::path DesktopEntry() { return Prefix() / "share/applications/orvanta.desktop"; }
  static fs::path Hicolor() { return Prefix() / "share/icons/hicolor"; }

 private:
  static inline std::unique_ptr<TempFolder> prefix_;
  static inline ::testing::AssertionResult installed_ = ::testing::AssertionFailure();
};

TEST_F(InstalledFilesTest, DesktopEntryPassesDesktopFileValidate) {
  ASSERT_TRUE(fs::exists(DesktopEntry()));
  const ToolRun run = RunTool({DESKTOP_FILE_VALIDATE, DesktopEntry()});
  EXPECT_TRUE(Succeeded("desktop-file-validate", run));
  EXPECT_EQ(run.output, "") << "desktop-file-validate has remarks";
}

TEST_F(InstalledFilesTest, AppStreamMetadataPassesAppstreamcliValidateTree) {
  ASSERT_FALSE(fs::is_empty(Prefix() / "share/metainfo"));
  // validate-tree also checks that the metadata's launchable names an installed entry.
  EXPECT_TRUE(
      Clean("appstreamcli validate-tree",
            RunTool({APPSTREAMCLI, "validate-tree", "--no-net", "--pedantic", Prefix().string()})));
  for (const auto& file : fs::directory_iterator(Prefix() / "share/metainfo")) {
    EXPECT_TRUE(
        Clean("appstreamcli validate", RunTool({APPSTREAMCLI, "validate", "--no-net", "--pedantic",
                                                "--strict", file.path().string()})));
  }
}

TEST_F(InstalledFilesTest, MenuEntryStartsTheInstalledLinkAndNamesTheInstalledIcon) {
  const std::string entry = ReadWholeFile(DesktopEntry());
  EXPECT_EQ(ProgramOfExec(ValueOf(entry, "Exec")), (Prefix() / "bin/orvanta").string()) << entry;
  const std::string icon = ValueOf(entry, "Icon");
  EXPECT_TRUE(fs::exists(Hicolor() / "48x48/apps" / (icon + ".png"))) << entry;
}

// The version is written once, in the build; the installed files carry the build's.
TEST_F(InstalledFilesTest, MenuEntryAndAppStreamMetadataCarryTheBuildsVersion) {
  EXPECT_EQ(ValueOf(ReadWholeFile(DesktopEntry()), "X-Orvanta-FileVersion"), ORVANTA_VERSION);
  for (const auto& file : fs::directory_iterator(Prefix() / "share/metainfo")) {
    const std::string metadata = ReadWholeFile(file.path());
    EXPECT_TRUE(metadata.find("<release version=\"" ORVANTA_VERSION "\"") != std::string::npos)
        << metadata;
  }
}

TEST_F(InstalledFilesTest, IconThemeSeesTheIconAtEverySizeOfTheProgramIcon) {
  std::set<std::string> expected;
  for (const auto& [width, height] : IconSizes(Bytes(kProgramIcon))) {
    expected.insert(std::to_string(width) + "x" + std::to_string(height) + "/apps");
  }
  // The theme's index (the system's: a prefix such as ~/.local has none of its own) names
  // the folders desktops look in.
  const std::string index = ReadWholeFile("/usr/share/icons/hicolor/index.theme");
  std::set<std::string> indexed;
  const std::string listed = ValueOf(index, "Directories") + ",";
  for (std::size_t at = 0, comma; (comma = listed.find(',', at)) != std::string::npos;
       at = comma + 1) {
    indexed.insert(listed.substr(at, comma - at));
  }
  for (const auto& folder : expected) {
    EXPECT_TRUE(indexed.count(folder)) << folder << " is not a folder of the hicolor theme";
  }

  ASSERT_TRUE(Succeeded(
      "gtk-update-icon-cache",
      RunTool({GTK_UPDATE_ICON_CACHE, "--ignore-theme-index", "--force", Hicolor().string()})));
  EXPECT_EQ(FoldersCachedFor(Bytes(Hicolor() / "icon-theme.cache"), "orvanta"), expected);
}

TEST_F(InstalledFilesTest, LargestIconPngShowsWhatTheProgramIconShows) {
  const Raster expected = DecodeIco(Bytes(kProgramIcon));
  const fs::path png = Hicolor() / (std::to_string(expected.width) + "x" +
                                    std::to_string(expected.height) + "/apps/orvanta.png");
  ASSERT_TRUE(fs::exists(png));
  const Raster seen = DecodePng(Bytes(png));
  ASSERT_EQ(seen.width, expected.width);
  ASSERT_EQ(seen.height, expected.height);
  int differing = 0;
  for (int y = 0; y < seen.height; ++y) {
    for (int x = 0; x < seen.width; ++x) {
      const std::uint32_t a = seen.At(x, y);
      const std::uint32_t b = expected.At(x, y);
      // Where a pixel is fully transparent its colour does not show.
      if ((a >> 24) == 0 && (b >> 24) == 0) continue;
      if (a != b && ++differing <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): 0x" << std::hex << a
                      << " in the PNG, 0x" << b << " in the icon";
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace forms::e2e
