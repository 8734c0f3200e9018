// A picture's rendering in memory shared with the X server becomes a server pixmap without
// a copy: the pixmap must show exactly the image's pixels, and it must stay valid after the
// image itself is gone (the server keeps its own mapping).
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "forms/qt/QtBackend.h"
#include "forms/qt/QtSharedImage.h"
#include "support/QtEnvironment.h"

namespace forms {
namespace {

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

constexpr int kWidth = 37;  // not a multiple of any alignment
constexpr int kHeight = 23;

QRgb Pattern(int x, int y) {
  return qRgb((x * 7) & 0xFF, (y * 11) & 0xFF, (x * y) & 0xFF);
}

// The pixmap's pixels as the server holds them, 0x00RRGGBB.
std::vector<std::uint32_t> ServerPixels(xcb_connection_t* connection, xcb_pixmap_t pixmap) {
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
      xcb_get_image_reply(connection,
                          xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0,
                                        kWidth, kHeight, ~0u),
                          nullptr),
      &std::free);
  if (!reply) return {};
  const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply.get()));
  std::vector<std::uint32_t> pixels(data, data + kWidth * kHeight);
  for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
  return pixels;
}

TEST(SharedImageTest, BecomesAPixmapWithItsPixelsThatOutlivesTheImage) {
  xcb_connection_t* connection = qt::XcbConnection();
  if (!connection) GTEST_SKIP() << "no X server";
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen->root_depth != 24) GTEST_SKIP() << "the root is not true colour";

  QImage image = qt::SharedImage(QSize(kWidth, kHeight), QImage::Format_RGB32);
  if (image.isNull()) GTEST_SKIP() << "this X server does not share memory";
  std::vector<std::uint32_t> expected;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      image.setPixel(x, y, Pattern(x, y));
      expected.push_back(Pattern(x, y) & 0xFFFFFF);
    }
  }
  const xcb_pixmap_t pixmap = qt::SharedPixmap(connection, screen->root, 24, image);
  ASSERT_NE(pixmap, 0u) << "the server refused a pixmap of the shared image";
  EXPECT_EQ(ServerPixels(connection, pixmap), expected);

  image = QImage();  // the program's side lets go of the memory
  EXPECT_EQ(ServerPixels(connection, pixmap), expected) << "after the image was freed";
  xcb_free_pixmap(connection, pixmap);
  xcb_flush(connection);
}

TEST(SharedImageTest, AnOrdinaryImageGivesNoSharedPixmap) {
  xcb_connection_t* connection = qt::XcbConnection();
  if (!connection) GTEST_SKIP() << "no X server";
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  QImage ordinary(kWidth, kHeight, QImage::Format_RGB32);
  ordinary.fill(Qt::red);
  EXPECT_EQ(qt::SharedPixmap(connection, screen->root, screen->root_depth, ordinary), 0u);
}

}  // namespace
}  // namespace forms
