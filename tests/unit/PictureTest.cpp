// Pictures: the extension rule, the registry of formats and TPicture's loading contract.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <fstream>

#include "forms/Exceptions.h"
#include "forms/SysUtils.h"
#include "forms/graphics/Bitmap.h"
#include "forms/graphics/Picture.h"
#include "forms/graphics/PictureFormats.h"
#include "support/BmpWriter.h"
#include "support/TempFolder.h"

namespace forms {
namespace {

// Follows a picture from its path to the loaded graphic: the extension is cut from the path,
// looked up among the registered formats, and decides which graphic class TPicture creates. The
// first two steps are checked with tables of strings. Loading uses real files that a fixture
// writes into a temporary folder, with one TPicture kept across all the failing loads, so that any
// change they make to it shows.
TEST(ExtractFileExtTest, TakesTheTextFromTheLastDotUnlessASeparatorFollows) {
  const struct {
    const char* path;
    const char* extension;
  } cases[] = {
      {"photo.jpg", ".jpg"},
      {"C:\\pics\\photo.JPG", ".JPG"},
      {"/home/u/a.b.tiff", ".tiff"},
      {"C:\\pictures.v2\\photo", ""},
      {"/home/u/pictures.v2/photo", ""},
      {"C:.x:photo", ""},
      {"photo.", "."},
      {".hidden", ".hidden"},
      {"noextension", ""},
      {"", ""},
      {"写真.jpeg", ".jpeg"},
  };
  // The result keeps its dot, so "photo." gives "." and not an empty string. A colon is a
  // separator too: in "C:.x:photo" one follows the last dot, so there is no extension.
  for (const auto& c : cases) EXPECT_EQ(ExtractFileExt(c.path), c.extension) << c.path;
}

TEST(PictureFormatsTest, RegistersExactlyTheEightExtensionsIgnoringCase) {
  std::vector<std::string> registered;
  for (const auto& format : RegisteredPictureFormats()) registered.push_back(format.extension);
  // Compares the order as well as the names, so moving a registration fails here.
  EXPECT_EQ(registered,
            (std::vector<std::string>{"wmf", "emf", "ico", "tiff", "tif", "bmp", "jpeg", "jpg"}));
  // The leading dot is optional and case is ignored, though the registry holds bare lower-case
  // names.
  for (const char* extension : {".BMP", "Jpg", ".TiF", "eMf"}) {
    EXPECT_NE(FindPictureFormat(extension), nullptr) << extension;
  }
  // Only whole names match: neither a longer one (".bmpx") nor a beginning (".jp") finds a format.
  for (const char* extension : {".png", ".gif", "", ".", ".bmpx", ".jp"}) {
    EXPECT_EQ(FindPictureFormat(extension), nullptr) << extension;
  }
}

class PictureLoadTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = folder_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
#ifndef _WIN32
  std::string Fifo(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    // ADD_FAILURE rather than an ASSERT macro, which cannot be used in a function that returns a
    // value.
    if (::mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "cannot make the pipe " << path;
    return path;
  }
#endif
  // Must stay declared before folder_, whose initialiser reads its path.
  test::TempFolder temp_{"orvanta-picture"};
  const std::string folder_ = temp_.Path().string();
};

TEST_F(PictureLoadTest, ChoosesTheClassByExtensionAndKeepsThePictureOnErrors) {
  Raster raster = MakeRaster(3, 2);
  const std::string good = Write("Good.BMP", test::WriteBmp24(raster));
  TPicture picture;
  int changes = 0;
  picture.SetOnChange([&] { ++changes; });
  picture.LoadFromFile(good);
  ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 3);
  EXPECT_EQ(changes, 1);
  const TGraphic* before = picture.Graphic();

  // Valid BMP data under ".tif" and ".png" shows that the extension decides, not the content. The
  // last path has a dot only in its folder, so it has no extension at all.
  std::vector<std::string> cases = {
      Write("bmp-named.tif", test::WriteBmp24(raster)),  // data that is not of its extension
      Write("cut.bmp", {'B', 'M', 1}),
      Write("empty.ico", {}),
      folder_ + "/missing.bmp",
      Write("unregistered.png", test::WriteBmp24(raster)),
      folder_ + "/folder.v1/photo",
  };
#ifndef _WIN32
  // Named pipes: opening one to read waits for a writer that never comes.
  cases.push_back(Fifo("pipe.bmp"));
  cases.push_back(Fifo("pipe.jpg"));
#endif
  for (const auto& path : cases) {
    EXPECT_THROW(picture.LoadFromFile(path), Exception) << path;
    // The same address means that the old graphic was kept, not dropped and rebuilt.
    EXPECT_EQ(picture.Graphic(), before) << path;
  }
  // Still the one call from the good load: a failed load must not report a change.
  EXPECT_EQ(changes, 1);
}

TEST_F(PictureLoadTest, AssignCopiesTheGraphicAndNullClears) {
  TBitmap bitmap;
  bitmap.SetRaster(MakeRaster(4, 5));
  TPicture picture;
  picture.Assign(&bitmap);
  ASSERT_NE(picture.Graphic(), nullptr);
  // The picture needs a copy of its own, as the bitmap is a local that belongs to the caller.
  EXPECT_NE(picture.Graphic(), &bitmap);
  EXPECT_EQ(picture.Height(), 5);
  picture.Assign(nullptr);
  EXPECT_EQ(picture.Graphic(), nullptr);
}

}  // namespace
}  // namespace forms
