// Broken and hostile pictures through the real program: a file it cannot read gets the error
// box once and leaves the button face; one it can read in part is shown. Either way the
// program keeps running and its memory stays within a fixed margin of an ordinary start. However
// long a picture would take to draw, the cover comes at once and an end request is honoured.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "support/DesktopSession.h"
#include "support/HostilePictures.h"
#include "support/Input.h"
#include "support/Poll.h"
#include "support/ProgramUnderTest.h"
#include "support/QtReference.h"
#include "support/ScreenPixels.h"
#include "support/TempFolder.h"
#include "support/TestBmp.h"
#include "support/WindowActions.h"
#include "support/WindowQueries.h"

namespace forms::e2e {
namespace {

const std::string kErrorTitle = "エラー";

// What a hostile file may cost above an ordinary picture: far below any decode of the
// sizes these files claim (hundreds of megabytes to gigabytes), above the noise of a
// toolkit's caches. The costliest files shown (an 8192 x 8192 RLE bitmap, a deflate-bomb TIFF)
// take a screen-sized raster and a row of the picture, about 8 MB on the test screen.
// Under the sanitizers freed memory waits in a quarantine before it is used again, so a decoder
// that allocates and frees as it goes holds more: the margin grows as the file's share does.
constexpr long kMarginKiB = 16 * 1024 * kSanitizerScale.memory;
// Besides, a file the program holds whole while it draws (a metafile) may cost a few times its
// own size: a million-point polyline of 4 MB holds about 24 MB of points while it plays.
constexpr long kPerFileByte = 8 * kSanitizerScale.memory;

long MarginKiB(const test::HostilePicture& picture) {
  return kMarginKiB + static_cast<long>(picture.bytes.size()) * kPerFileByte / 1024;
}
// The cover is on the screen this soon after the start whatever the picture asks for (its
// colour first, the picture when it is drawn): a start takes well under a second, and no
// picture holds the window back. Files that once took seconds to hours miss it.
constexpr Millis kCoverBound = Millis{4000} * kSanitizerScale.time;
// Longer than the drawing of any picture may take (its cost is bounded): the peak memory is
// read once it is drawn.
constexpr Millis kDrawingSettles{1500};
// An end request is honoured this soon, the settings saved, also while a picture is being
// decoded or drawn: the end waits for neither.
constexpr Millis kEndBound = Millis{1000} * kSanitizerScale.time;

// The most the process has held in memory so far (VmHWM), in KiB; nullopt when unreadable.
std::optional<long> PeakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

class HostilePictureTest : public DesktopTest,
                           public ::testing::WithParamInterface<test::HostilePicture> {
 protected:
  // Starts the program on the picture stored as picture.`extension` and shows the cover.
  ProgramUnderTest Launch(const std::string& extension, const std::string& bytes) {
    const auto picture = pictures_.WriteFile("picture." + extension, bytes);
    LaunchOptions options;
    options.settings = "[Window]\nColor=3\nImageFile=" + picture.string() + "\n";
    return ProgramUnderTest(X(), ORVANTA_PROGRAM, options);
  }

  // The peak memory of a start with a small good picture, once for the suite.
  long OrdinaryPeakKiB() {
    static std::optional<long> peak;
    if (!peak) {
      auto app = Launch(
          "bmp", MakeBmp24(32, 32, [](int x, int y) { return QuadrantColour(x, y, 32, 32); }));
      Window cover = 0;
      EXPECT_TRUE(app.WaitForMainWindow(&cover));
      EXPECT_TRUE(WaitForPixels(X(), {{{Width() / 4, Height() / 4}, kRed, "the picture"}}));
      peak = PeakResidentKiB(app.pid());
      EXPECT_TRUE(peak.has_value());
    }
    return peak.value_or(0);
  }

  TempFolder pictures_{"orvanta-e2e-pictures"};
};

TEST_P(HostilePictureTest, ReportedOrShownWithBoundedMemoryAndTheProgramRuns) {
  const long ordinary = OrdinaryPeakKiB();
  ASSERT_GT(ordinary, 0);
  const test::HostilePicture& picture = GetParam();
  auto app = Launch(picture.extension, std::string(picture.bytes.begin(), picture.bytes.end()));
  if (picture.refused) {
    Window box = 0;
    ASSERT_TRUE(app.WaitForWindowTitled(kErrorTitle, &box));
    const auto peak = PeakResidentKiB(app.pid());
    ASSERT_TRUE(peak.has_value());
    EXPECT_LE(*peak, ordinary + MarginKiB(picture))
        << "KiB at the error box; an ordinary start takes " << ordinary << " KiB";
    ASSERT_TRUE(ActivateWindow(X(), box));
    PressKey(X(), XK_Return);
    ASSERT_TRUE(app.WaitUntilNoWindowTitled(kErrorTitle));
    EXPECT_TRUE(WaitForPixels(X(), UniformPixels(Width(), Height(), QtButtonFace())));
  } else {
    Window cover = 0;
    ASSERT_TRUE(app.WaitForMainWindow(&cover, kCoverBound)) << "no cover after " << kCoverBound;
    std::this_thread::sleep_for(kDrawingSettles);
    EXPECT_EQ(app.WindowTitled(kErrorTitle), std::nullopt) << "an error box for a readable file";
    const auto peak = PeakResidentKiB(app.pid());
    ASSERT_TRUE(peak.has_value());
    EXPECT_LE(*peak, ordinary + MarginKiB(picture))
        << "KiB with the picture shown; an ordinary start "
        << "takes " << ordinary << " KiB";
  }
  EXPECT_TRUE(app.IsRunning()) << app.Output();
  app.Terminate();
  const auto status = app.WaitForExit(kEndBound);
  ASSERT_TRUE(status.has_value()) << "still running " << kEndBound << " after SIGTERM";
  EXPECT_TRUE(status->ExitedWithZero()) << status->ToString() << "\n" << app.Output();
  // The save at the end wrote the section the start had no settings for.
  EXPECT_NE(ReadWholeFile(app.folder() / "orvanta.ini").find("Protect=none"), std::string::npos);
}

// The program's end waits neither for a decoding nor for a drawing: a picture whose decoding
// takes tens of seconds, inside single calls of its decoder, is left to itself.
TEST_F(HostilePictureTest, AnEndRequestWhileAPictureIsStillDecodingEndsTheProgramAtOnce) {
  const test::HostilePicture slow = test::SlowTiff();
  auto app = Launch(slow.extension, std::string(slow.bytes.begin(), slow.bytes.end()));
  Window cover = 0;
  ASSERT_TRUE(app.WaitForMainWindow(&cover, kCoverBound));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // deep in its decoding
  ASSERT_TRUE(app.IsRunning()) << app.Output();
  app.Terminate();
  const auto status = app.WaitForExit(kEndBound);
  ASSERT_TRUE(status.has_value()) << "still running " << kEndBound << " after SIGTERM";
  EXPECT_TRUE(status->ExitedWithZero()) << status->ToString() << "\n" << app.Output();
  EXPECT_NE(ReadWholeFile(app.folder() / "orvanta.ini").find("Protect=none"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostilePictureTest, ::testing::ValuesIn(test::HostilePictures()),
                         [](const auto& info) {
                           return info.param.extension + "_" + info.param.name;
                         });

}  // namespace
}  // namespace forms::e2e
