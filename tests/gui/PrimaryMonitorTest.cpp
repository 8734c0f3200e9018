// Dialogs centred on the screen stand in the middle of the primary monitor, wherever that
// monitor lies: here a second monitor stands to its left, so the primary one does not start
// at the desktop's origin. Qt's offscreen platform plays the two monitors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "src/Unit2.h"
#include "src/Unit3.h"
#include "support/CoverFixture.h"

namespace forms::test {
namespace {

constexpr int kMonitorWidth = 1024;
constexpr int kMonitorHeight = 768;

// The primary monitor is the first one the platform adds (the names are added sorted); the
// other one lies to its left.
class TwoMonitors : public ::testing::Environment {
 public:
  void SetUp() override {
    const auto config = std::filesystem::temp_directory_path() / "orvanta-two-monitors.json";
    std::ofstream(config) << R"({"windowFrameMargins": false, "screens": [
      {"name": "a-primary", "x": 1024, "y": 0, "width": 1024, "height": 768},
      {"name": "b-left", "x": 0, "y": 0, "width": 1024, "height": 768}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
  }
};
const auto* const kTwoMonitors = ::testing::AddGlobalTestEnvironment(new TwoMonitors);

class PrimaryMonitorTest : public CoverFixture {};

TEST_F(PrimaryMonitorTest, DialogsAreCentredOnThePrimaryMonitor) {
  StartProgram();
  Form1->Show();
  const TRect primary = PrimaryMonitorRect();
  ASSERT_EQ(primary, (TRect{kMonitorWidth, 0, 2 * kMonitorWidth, kMonitorHeight}));
  for (TForm* dialog : {static_cast<TForm*>(Form3), static_cast<TForm*>(Form2)}) {
    dialog->Show();
    EXPECT_EQ(dialog->Left(), kMonitorWidth + (kMonitorWidth - dialog->Width()) / 2)
        << dialog->Caption();
    EXPECT_EQ(dialog->Top(), (kMonitorHeight - dialog->Height()) / 2) << dialog->Caption();
  }
}

}  // namespace
}  // namespace forms::test
