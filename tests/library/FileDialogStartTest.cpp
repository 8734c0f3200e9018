// Where Qt's picture-open dialog starts, with the toolkit's settings file of another program
// (its file dialog's history and last folder) in the user's configuration folder: at the file
// the program names, or where the toolkit starts it by itself, never where the other program
// was; and the other program's file stays as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "forms/components/Backend.h"
#include "forms/components/Dialogs.h"
#include "support/QtEnvironment.h"

namespace forms {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A configuration folder holding another program's toolkit settings, set up before the
// application (and the toolkit with it) comes up.
class OtherProgramsSettings : public ::testing::Environment {
 public:
  void SetUp() override {
    root = fs::temp_directory_path() / ("orvanta-file-dialog-" + std::to_string(::getpid()));
    elsewhere = root / "elsewhere";
    start = root / "pictures";
    fs::create_directories(root / "config");
    fs::create_directories(elsewhere);
    fs::create_directories(start);
    const std::string url = "file://" + elsewhere.string();
    std::ofstream(root / "config" / "QtProject.conf")
        << "[FileDialog]\nhistory=" << url << "\nlastVisited=" << url << "\n";
    conf = ReadFile(root / "config" / "QtProject.conf");
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root, elsewhere, start;
  std::string conf;
};

OtherProgramsSettings* const kOther = static_cast<OtherProgramsSettings*>(
    ::testing::AddGlobalTestEnvironment(new OtherProgramsSettings));
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// The folder the dialog shows once it is up; it is then cancelled. Fails when its list of
// folders visited holds the one another program visited.
std::string StartFolder(const std::string& startFile) {
  std::string shown;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    shown = fs::path(dialog->directory().absolutePath().toStdString()).lexically_normal();
    EXPECT_FALSE(dialog->history().contains(QString::fromStdString(kOther->elsewhere.string())))
        << dialog->history().join(' ').toStdString();
    poll.stop();
    dialog->reject();
  });
  poll.start(20);
  EXPECT_EQ(backend::ExecuteOpenPictureDialog(startFile, TOpenPictureDialog::PictureFilter()),
            std::nullopt);
  return shown;
}

TEST(FileDialogStartTest, StartsAtTheNamedFileOrWhereTheToolkitStartsNeverWhereAnotherWas) {
  // The run's first dialog, with no file named: the toolkit's own start, the working folder.
  const std::string byItself = StartFolder("");
  EXPECT_NE(byItself, kOther->elsewhere.string()) << "where another program's dialog was";
  EXPECT_EQ(byItself, fs::current_path().lexically_normal().string());
  const std::string named = (kOther->start / "a.bmp").string();
  EXPECT_EQ(StartFolder(named), kOther->start.string());
  EXPECT_EQ(ReadFile(kOther->root / "config" / "QtProject.conf"), kOther->conf);
  EXPECT_EQ(std::distance(fs::directory_iterator(kOther->root / "config"), {}), 1)
      << "something else was written beside the other program's settings";
}

}  // namespace
}  // namespace forms
