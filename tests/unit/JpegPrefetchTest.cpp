// Tests of the JPEG decoding started ahead of its load: which load may take it over, and that
// what it hands over is the picture the file holds now.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "forms/graphics/JpegPrefetch.h"
#include "forms/graphics/codecs/JpegDecoder.h"
#include "support/JpegWriter.h"
#include "support/TempFolder.h"

namespace forms {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 160, kHeight = 120;
constexpr Size kScreen{40, 30};  // a quarter of the picture: decoded at 2/8

Bytes Picture(std::uint32_t topLeft) {
  return test::WriteJpeg(kWidth, kHeight,
                         test::Quadrants(kWidth, kHeight, topLeft, 0x00FF00, 0x0000FF, 0xFFFF00));
}

void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Renames `from` over `to`. Windows refuses to replace a file that is open, and the prefetch's
// helper may be reading it this moment; the replacement then lands as soon as the helper has
// closed it, which is still after the prefetch started.
void ReplaceFile(const fs::path& from, const fs::path& to) {
  using namespace std::chrono_literals;
  std::error_code error;
  for (int attempt = 0; attempt < 500; ++attempt) {
    fs::rename(from, to, error);
    if (!error) return;
    std::this_thread::sleep_for(10ms);
  }
  fs::rename(from, to);  // still refused after five seconds: fails the test with the reason
}

class JpegPrefetchTest : public testing::Test {
 protected:
  void TearDown() override { DropJpegPrefetch(); }

  test::TempFolder folder_{"jpeg-prefetch"};
  const Bytes red_ = Picture(0xFF0000);
  const std::string photo_ = (folder_.Path() / "photo.jpg").string();
};

// The picture a load takes over is exactly what decoding the file itself gives, and the
// file's own size comes with it.
void ExpectSamePicture(StartedJpegDecoding& taken, const Bytes& file) {
  taken.decoding->WaitUntilDecoded();
  const Raster expected = DecodeJpeg(file, kScreen);
  EXPECT_EQ(taken.raster->width, expected.width);
  EXPECT_EQ(taken.raster->height, expected.height);
  EXPECT_EQ(taken.raster->pixels, expected.pixels);
  EXPECT_EQ(taken.stored, (Size{kWidth, kHeight}));
}

TEST_F(JpegPrefetchTest, TheSameUnchangedFileAtTheSameSizeIsTakenOver) {
  Write(photo_, red_);
  StartJpegPrefetch(photo_, kScreen);
  std::optional<StartedJpegDecoding> taken = TakeJpegPrefetch(photo_, kScreen);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->raster->width, 40);  // decoded at the scale the screen calls for
  ExpectSamePicture(*taken, red_);
  // Taken once: a second load decodes for itself.
  EXPECT_FALSE(TakeJpegPrefetch(photo_, kScreen));
}

TEST_F(JpegPrefetchTest, ALoadThatDoesNotMatchGetsNothing) {
  const struct {
    const char* name;
    Size screen;         // what the prefetch is started for
    std::string loaded;  // the file the load names, relative to the folder
    Size cover;          // the cover size at the load
    bool changeFile;     // the file is rewritten after the prefetch started
  } cases[] = {
      {"another file", kScreen, "other.jpg", kScreen, false},
      {"another cover size", kScreen, "photo.jpg", {80, 60}, false},
      {"the screen's size unknown", Size{}, "photo.jpg", Size{}, false},
      {"the screen's size unknown, then known", Size{}, "photo.jpg", kScreen, false},
      {"the file changed since", kScreen, "photo.jpg", kScreen, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(photo_, red_);
    Write(folder_.Path() / "other.jpg", red_);
    StartJpegPrefetch(photo_, c.screen);
    if (c.changeFile) {
      // Replaced whole, never empty in between, whenever the helper reads it: what it read
      // is a good picture either way, the old one or the new. The new one is smaller, so its
      // size tells it apart even within one tick of the file system's clock.
      const fs::path replacement = folder_.Path() / "replacement.jpg";
      Write(replacement, test::WriteJpeg(8, 8, [](int, int) { return 0xFF00FFu; }));
      ReplaceFile(replacement, photo_);
    }
    EXPECT_FALSE(TakeJpegPrefetch((folder_.Path() / c.loaded).string(), c.cover));
    // The mismatch ended the prefetch: not even the right load finds it afterwards.
    EXPECT_FALSE(TakeJpegPrefetch(photo_, kScreen));
  }
}

TEST_F(JpegPrefetchTest, FilesThatCannotBeDecodedLeaveNothingAndRaiseNothing) {
  Bytes headerOnly(red_.begin(), red_.begin() + 20);
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"missing", [] {}},
      {"empty", [&] { Write(photo_, {}); }},
      {"no JPEG", [&] { Write(photo_, Bytes(4096, 0x42)); }},
      {"cut inside its header", [&] { Write(photo_, headerOnly); }},
      {"a folder", [&] { fs::create_directory(photo_); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(photo_, ignored);
    c.make();
    StartJpegPrefetch(photo_, kScreen);
    EXPECT_FALSE(TakeJpegPrefetch(photo_, kScreen));
  }
}

TEST_F(JpegPrefetchTest, OnlyTheLatestPrefetchIsKeptAndADroppedOneIsGone) {
  const std::string other = (folder_.Path() / "other.jpg").string();
  const Bytes blue = Picture(0x0000FF);
  Write(photo_, red_);
  Write(other, blue);
  StartJpegPrefetch(photo_, kScreen);
  StartJpegPrefetch(other, kScreen);
  std::optional<StartedJpegDecoding> taken = TakeJpegPrefetch(other, kScreen);
  ASSERT_TRUE(taken);
  ExpectSamePicture(*taken, blue);

  StartJpegPrefetch(photo_, kScreen);
  DropJpegPrefetch();
  EXPECT_FALSE(TakeJpegPrefetch(photo_, kScreen));
}

}  // namespace
}  // namespace forms
