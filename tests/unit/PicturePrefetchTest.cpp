// Tests of the picture decoding started ahead of its load, for every format that has one: which
// load may take it over, that what it hands over is the picture the file holds now, and that a
// file it could not start on still fails its load with the load's own error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "forms/graphics/PicturePrefetch.h"
#include "support/BmpWriter.h"
#include "support/JpegWriter.h"
#include "support/TempFolder.h"
#include "support/TiffWriter.h"

namespace forms {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 160, kHeight = 120;
constexpr Size kScreen{40, 30};  // a quarter of the picture

Raster Quadrants(int width, int height, std::uint32_t topLeft) {
  const test::PixelSource colour =
      test::Quadrants(width, height, topLeft, 0x00FF00, 0x0000FF, 0xFFFF00);
  Raster raster = MakeRaster(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) raster.At(x, y) = 0xFF000000u | colour(x, y);
  }
  return raster;
}

struct Format {
  const char* name;
  const char* extension;
  PictureFileStart start;
  std::function<Bytes(const Raster&)> write;
  friend void PrintTo(const Format& f, std::ostream* out) { *out << f.name; }
};

const Format kFormats[] = {
    {"JPEG", ".jpg", StartJpegFileDecoding, [](const Raster& r) { return test::WriteJpeg(r); }},
    {"BMP", ".bmp", StartBmpFileDecoding, [](const Raster& r) { return test::WriteBmp24(r); }},
    {"TIFF", ".tif", StartTiffFileDecoding,
     [](const Raster& r) { return test::WriteTiff({{.picture = r}}); }},
};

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

Raster Finished(DecodedRaster& decoded) {
  decoded.decoding->WaitUntilDecoded();
  return *decoded.raster;
}

// What a load raises for the file: the error's kind and message, or "" when it loads.
std::string LoadError(const std::function<DecodedRaster()>& load) {
  try {
    load();
    return "";
  } catch (const std::exception& error) {
    return std::string(typeid(error).name()) + ": " + error.what();
  }
}

class PicturePrefetchTest : public testing::TestWithParam<Format> {
 protected:
  void TearDown() override { DropPicturePrefetch(); }

  const Format& format_ = GetParam();
  test::TempFolder folder_{"picture-prefetch"};
  const Bytes red_ = format_.write(Quadrants(kWidth, kHeight, 0xFF0000));
  const std::string photo_ = (folder_.Path() / "photo").string() + format_.extension;
};

// The picture a load takes over is exactly what starting the file itself gives, with the
// file's own size.
TEST_P(PicturePrefetchTest, TheSameUnchangedFileAtTheSameSizeIsTakenOver) {
  Write(photo_, red_);
  StartPicturePrefetch(photo_, kScreen, format_.start);
  std::optional<DecodedRaster> taken = TakePicturePrefetch(photo_, kScreen, format_.start);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->size, (Size{kWidth, kHeight}));
  DecodedRaster direct = format_.start(photo_, kScreen);
  const Raster expected = Finished(direct), got = Finished(*taken);
  EXPECT_EQ(got.width, 40);  // decoded for the screen, not at the picture's size
  EXPECT_EQ(got.height, 30);
  EXPECT_EQ(got.pixels, expected.pixels);
  // Taken once: a second load decodes for itself.
  EXPECT_FALSE(TakePicturePrefetch(photo_, kScreen, format_.start));
}

TEST_P(PicturePrefetchTest, ALoadThatDoesNotMatchGetsNothing) {
  // Another format's decoder: the first of the table's that is not this one's.
  const PictureFileStart otherStart =
      format_.start == kFormats[0].start ? kFormats[1].start : kFormats[0].start;
  const struct {
    const char* name;
    Size screen;         // what the prefetch is started for
    std::string loaded;  // the file the load names, relative to the folder
    Size cover;          // the cover size at the load
    bool otherDecoder;   // the load reads the file with another format's decoder
    bool changeFile;     // the file is rewritten after the prefetch started
  } cases[] = {
      {"another file", kScreen, "other", kScreen, false, false},
      {"another cover size", kScreen, "photo", {80, 60}, false, false},
      {"the screen's size unknown", Size{}, "photo", Size{}, false, false},
      {"the screen's size unknown, then known", Size{}, "photo", kScreen, false, false},
      {"another format's decoder", kScreen, "photo", kScreen, true, false},
      {"the file changed since", kScreen, "photo", kScreen, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(photo_, red_);
    Write((folder_.Path() / "other").string() + format_.extension, red_);
    StartPicturePrefetch(photo_, c.screen, format_.start);
    if (c.changeFile) {
      // Replaced whole, never empty in between, whenever the helper reads it: what it read
      // is a good picture either way, the old one or the new. The new one is smaller, so its
      // size tells it apart even within one tick of the file system's clock.
      const fs::path replacement = folder_.Path() / "replacement";
      Write(replacement, format_.write(Quadrants(8, 8, 0xFF00FF)));
      ReplaceFile(replacement, photo_);
    }
    const std::string loaded = (folder_.Path() / c.loaded).string() + format_.extension;
    EXPECT_FALSE(TakePicturePrefetch(loaded, c.cover, c.otherDecoder ? otherStart : format_.start));
    // The mismatch ended the prefetch: not even the right load finds it afterwards.
    EXPECT_FALSE(TakePicturePrefetch(photo_, kScreen, format_.start));
  }
}

// A file the prefetch could not start on leaves nothing behind, raises nothing there, and its
// load then fails exactly as it would have without the prefetch.
TEST_P(PicturePrefetchTest, AFileThatCannotBeDecodedFailsItsLoadWithTheLoadsOwnError) {
  const Bytes headerOnly(red_.begin(), red_.begin() + 20);
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"missing", [] {}},
      {"empty", [&] { Write(photo_, {}); }},
      {"another kind of file", [&] { Write(photo_, Bytes(4096, 0x42)); }},
      {"cut inside its header", [&] { Write(photo_, headerOnly); }},
      {"a folder", [&] { fs::create_directory(photo_); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(photo_, ignored);
    c.make();
    const std::string expected = LoadError([&] { return format_.start(photo_, kScreen); });
    ASSERT_NE(expected, "");
    StartPicturePrefetch(photo_, kScreen, format_.start);
    EXPECT_EQ(LoadError([&] { return TakePrefetchOrStart(photo_, kScreen, format_.start); }),
              expected);
    EXPECT_FALSE(TakePicturePrefetch(photo_, kScreen, format_.start));
  }
}

TEST_P(PicturePrefetchTest, OnlyTheLatestPrefetchIsKeptAndADroppedOneIsGone) {
  const std::string other = (folder_.Path() / "other").string() + format_.extension;
  Write(photo_, red_);
  Write(other, format_.write(Quadrants(kWidth, kHeight, 0x0000FF)));
  StartPicturePrefetch(photo_, kScreen, format_.start);
  StartPicturePrefetch(other, kScreen, format_.start);
  std::optional<DecodedRaster> taken = TakePicturePrefetch(other, kScreen, format_.start);
  ASSERT_TRUE(taken);
  DecodedRaster direct = format_.start(other, kScreen);
  EXPECT_EQ(Finished(*taken).pixels, Finished(direct).pixels);

  StartPicturePrefetch(photo_, kScreen, format_.start);
  DropPicturePrefetch();
  EXPECT_FALSE(TakePicturePrefetch(photo_, kScreen, format_.start));
}

INSTANTIATE_TEST_SUITE_P(Formats, PicturePrefetchTest, testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace forms
