// The program as a user installs it: cmake --install into a fresh prefix, started through
// the link <prefix>/bin/orvanta from another folder, and uninstalled again.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/DesktopSession.h"
#include "support/Installation.h"
#include "support/ProgramUnderTest.h"
#include "support/ScreenPixels.h"
#include "support/TempFolder.h"
#include "support/WindowActions.h"

namespace forms::e2e {
namespace {

namespace fs = std::filesystem;

class InstallTest : public DesktopTest {};

// The order matters: the settings file is written when the program ends, so it is read only after
// the exit and then serves as the reference for the uninstall.
TEST_F(InstallTest, RunsThroughItsLinkKeepsItsSettingsBesideItselfAndUninstallsCleanly) {
  const TempFolder prefix("orvanta-e2e-prefix");
  ASSERT_TRUE(InstallInto(prefix.path()));
  const fs::path link = prefix.path() / "bin" / "orvanta";
  const fs::path program_folder = prefix.path() / "lib" / "orvanta";
  ASSERT_TRUE(fs::is_symlink(link)) << link << " should be a link to the program";
  // Both sides are resolved, so a symbolic link higher up in the temporary path cannot make equal
  // files compare as different.
  EXPECT_EQ(fs::canonical(link), fs::canonical(program_folder / "orvanta"));

  // Declared outside the block because it must outlive the program's run: the text is compared
  // again after the uninstall.
  std::string saved;
  {
    LaunchOptions options;
    // The installed file itself has to run, through the link; a copy elsewhere would not show
    // which folder the program takes for its own.
    options.copy_program = false;
    ProgramUnderTest app(X(), link, options);
    EXPECT_EQ(app.folder(), fs::canonical(program_folder));
    Window cover = 0;
    ASSERT_TRUE(app.WaitForMainWindow(&cover));
    // No settings file yet: the cover is black.
    EXPECT_TRUE(WaitForPixels(X(), UniformPixels(Width(), Height(), kBlack)));
    RequestCloseViaWindowManager(X(), cover);
    const auto status = app.WaitForExit();
    ASSERT_TRUE(status && status->ExitedWithZero())
        << (status ? status->ToString() : "still running after the close request") << "\n"
        << app.Output();

    saved = ReadWholeFile(program_folder / "orvanta.ini");
    EXPECT_NE(saved.find("Color=0"), std::string::npos)
        << "orvanta.ini beside the program file should hold the black cover:\n"
        << saved;
    EXPECT_FALSE(fs::exists(prefix.path() / "bin" / "orvanta.ini"))
        << "the settings belong beside the program file, not beside the link";
    EXPECT_FALSE(fs::exists(app.working_folder() / "orvanta.ini"))
        << "the settings belong beside the program file, not in the working folder";
  }

  ASSERT_TRUE(UninstallFrom(prefix.path()));
  // An exact list, so it also proves that bin, the link, the program and the install record are
  // gone; the two folders stay only because they hold the settings.
  EXPECT_EQ(EverythingUnder(prefix.path()),
            (std::vector<std::string>{"lib", "lib/orvanta", "lib/orvanta/orvanta.ini"}));
  EXPECT_EQ(ReadWholeFile(program_folder / "orvanta.ini"), saved)
      << "the uninstall changed the user's settings";
}

// A record that names something outside the prefix removes nothing at all; one that names
// the settings file removes everything else and keeps it.
struct RecordCase {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* entry;  // listed after bin/orvanta and the record itself
  bool refused;
  friend void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }
};

class UninstallRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(UninstallRecordTest, RemovesOnlyWhatItMay) {
  const TempFolder root("orvanta-e2e-record");
  // One level below the root, so "../outside" and "lib/../../outside" both lead to the file
  // "outside" written next to it.
  const fs::path prefix = root.path() / "prefix";
  const std::string record = "lib/orvanta/install_manifest.txt";
  root.WriteFile("outside", "not the installation's");
  root.WriteFile("prefix/bin/orvanta", "program");
  root.WriteFile("prefix/lib/orvanta/orvanta.ini", "[Window]\nColor=1\n");
  // The tested entry comes last: an uninstall that deleted while reading would already have
  // removed bin/orvanta when it met a refused entry, and the last check would fail.
  root.WriteFile("prefix/" + record,
                 "bin/orvanta\n" + record + "\n" + std::string(GetParam().entry) + "\n");

  // Success and refusal must be opposites: a refused record has to make the uninstall fail, any
  // other has to let it succeed.
  EXPECT_NE(static_cast<bool>(UninstallFrom(prefix)), GetParam().refused);
  EXPECT_TRUE(fs::exists(root.path() / "outside"));
  EXPECT_TRUE(fs::exists(prefix / "lib/orvanta/orvanta.ini"));
  EXPECT_EQ(fs::exists(prefix / "bin/orvanta"), GetParam().refused);
}

// "lib/../../outside" begins inside the prefix and leaves it only once its dots are resolved; the
// blank line is harmless and must not stop the removal.
INSTANTIATE_TEST_SUITE_P(
    Entries, UninstallRecordTest,
    ::testing::Values(RecordCase{"AbsolutePath", "/tmp/outside", true},
                      RecordCase{"ParentFolder", "../outside", true},
                      RecordCase{"ParentFolderInside", "lib/../../outside", true},
                      RecordCase{"BlankLine", "", false},
                      RecordCase{"SettingsFile", "lib/orvanta/orvanta.ini", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace forms::e2e
