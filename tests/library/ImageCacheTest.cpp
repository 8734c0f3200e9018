// The picture on a window is decoded and scaled once: what the window shows again (a repaint
// after another window uncovered it, a hide and show) is drawn from the cached rendering,
// and only a new size or a new picture renders anew.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "forms/Forms.h"
#include "forms/graphics/Bitmap.h"
#include "forms/qt/QtImage.h"
#include "support/BmpWriter.h"
#include "support/QtEnvironment.h"

namespace forms {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

const std::string kLayout = R"(object CoverForm: TForm
  Left = 0
  Top = 0
  BorderStyle = bsNone
  ClientWidth = 320
  ClientHeight = 200
  object Image1: TImage
    Left = 0
    Top = 0
    Width = 320
    Height = 200
    Stretch = True
  end
end
)";

class TCoverForm : public TForm {
 public:
  TCoverForm() {
    LoadLayout({reinterpret_cast<const std::uint8_t*>(kLayout.data()), kLayout.size()},
               HandlerTable(), ResourceResolver());
  }
  TImage& Image() { return *Field<TImage>("Image1"); }
};

// How many renderings a test's picture has had so far.
using RenderCount = std::function<long()>;

// Handles what is pending until every window shown is exposed and nothing has rendered for a
// while: a window shown again paints only once the server has exposed it, and on a loaded
// machine that, and the paint after it, can come late.
void Settle(const RenderCount& renderCount) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  const auto allExposed = [] {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
      if (window->isVisible() && !window->isExposed()) return false;
    }
    return true;
  };
  long renders = renderCount();
  auto lastChange = Clock::now();
  while (Clock::now() < deadline) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (renderCount() != renders) {
      renders = renderCount();
      lastChange = Clock::now();
    }
    if (allExposed() && Clock::now() - lastChange > std::chrono::milliseconds(200)) break;
  }
}

// Paints whatever is pending and reports how many renderings that took.
long RendersDuring(const RenderCount& renderCount, const std::function<void()>& action) {
  Settle(renderCount);
  const long before = renderCount();
  action();
  Settle(renderCount);
  return renderCount() - before;
}

// A picture read from a file that counts its drawings: the image peer renders from a copy of
// the graphic it shows, so every copy counts into the one count.
class TCountedPicture : public TGraphic {
 public:
  TCountedPicture(std::unique_ptr<TGraphic> picture, std::atomic<long>& drawings)
      : picture_(std::move(picture)), drawings_(drawings) {}
  void LoadFromBytes(std::span<const std::uint8_t> data) override { picture_->LoadFromBytes(data); }
  int Width() const override { return picture_->Width(); }
  int Height() const override { return picture_->Height(); }
  bool Empty() const override { return picture_->Empty(); }
  void Draw(TCanvas& canvas, const TRect& dest) const override {
    ++drawings_;
    picture_->Draw(canvas, dest);
  }
  std::unique_ptr<TGraphic> Clone() const override {
    return std::make_unique<TCountedPicture>(picture_->Clone(), drawings_);
  }
  const Raster* PixelData() const override { return picture_->PixelData(); }
  const Raster* PixelsSoFar() const override { return picture_->PixelsSoFar(); }
  int WaitForRows(int rows) const override { return picture_->WaitForRows(rows); }
  int WaitForRowsAtMost(int rows, std::chrono::milliseconds most) const override {
    return picture_->WaitForRowsAtMost(rows, most);
  }

 private:
  std::unique_ptr<TGraphic> picture_;
  std::atomic<long>& drawings_;
};

class ImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/orvanta-image-cache-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // A bitmap file of one colour, read as the cover reads it, whose drawings count into
  // `drawings`.
  TCountedPicture CountedPicture(const std::string& name, std::uint32_t colour,
                                 std::atomic<long>& drawings) const {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromFile(Picture(name, colour));
    return TCountedPicture(std::move(bitmap), drawings);
  }

  std::string Picture(const std::string& name, std::uint32_t colour) const {
    forms::Raster raster = forms::MakeRaster(64, 48);
    std::fill(raster.pixels.begin(), raster.pixels.end(), 0xFF000000u | colour);
    const auto bytes = test::WriteBmp24(raster);
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  std::filesystem::path folder_;
};

TEST_F(ImageCacheTest, RedrawsFromTheCacheAndRendersOnlyForANewSizeOrPicture) {
  std::atomic<long> drawings{0};
  const RenderCount renders = [&] { return drawings.load(); };
  const TCountedPicture first = CountedPicture("first.bmp", 0xFF0000, drawings);
  const TCountedPicture second = CountedPicture("second.bmp", 0x00FF00, drawings);
  TCoverForm form;
  form.Image().Picture().Assign(&first);
  EXPECT_EQ(RendersDuring(renders,
                          [&] {
                            form.Show();
                            form.Repaint();
                          }),
            1)
      << "the first showing renders the picture once";

  EXPECT_EQ(RendersDuring(renders, [&] { form.Repaint(); }), 0) << "an exposure renders again";
  EXPECT_EQ(RendersDuring(renders,
                          [&] {
                            form.Hide();
                            form.Show();
                            form.Repaint();
                          }),
            0)
      << "hiding and showing renders again";

  EXPECT_EQ(RendersDuring(renders,
                          [&] {
                            form.SetBounds(0, 0, 400, 300);
                            form.Image().SetBounds(0, 0, 400, 300);
                            form.Repaint();
                          }),
            1)
      << "a new size needs a new rendering";
  EXPECT_EQ(RendersDuring(renders,
                          [&] {
                            form.Image().Picture().Assign(&second);
                            form.Repaint();
                          }),
            1)
      << "a new picture needs a new rendering";
  EXPECT_EQ(RendersDuring(renders, [&] { form.Repaint(); }), 0);
}

// A large photo over a large window is drawn in bands on two threads; the result must be the
// one-pass drawing, pixel for pixel, with no seam where the bands meet.
// A picture still being decoded: its rows become final only when a drawing waits for them,
// and until then hold a colour of their own, so a drawing that reads a row it did not wait
// for shows it.
class TDecodingPicture : public TGraphic {
 public:
  explicit TDecodingPicture(const Raster& whole) : state_(std::make_shared<State>()) {
    state_->whole = whole;
    state_->soFar = MakeRaster(whole.width, whole.height);
    std::fill(state_->soFar.pixels.begin(), state_->soFar.pixels.end(), 0xFFFF00FFu);
  }
  void LoadFromBytes(std::span<const std::uint8_t>) override {}
  int Width() const override { return state_->whole.width; }
  int Height() const override { return state_->whole.height; }
  bool Empty() const override { return false; }
  void Draw(TCanvas& canvas, const TRect& dest) const override {
    canvas.StretchDraw(dest, *PixelData());
  }
  std::unique_ptr<TGraphic> Clone() const override {
    return std::unique_ptr<TGraphic>(new TDecodingPicture(state_));  // the same decoding
  }
  const Raster* PixelData() const override {
    WaitForRows(Height());
    return &state_->soFar;
  }
  const Raster* PixelsSoFar() const override { return &state_->soFar; }
  int WaitForRows(int rows) const override {
    const auto width = static_cast<std::size_t>(Width());
    for (; state_->finalRows < std::min(rows, Height()); ++state_->finalRows) {
      const auto row = state_->whole.pixels.begin() + width * state_->finalRows;
      std::copy(row, row + width, state_->soFar.pixels.begin() + width * state_->finalRows);
    }
    return state_->finalRows;
  }

 private:
  struct State {
    Raster whole;
    Raster soFar;
    int finalRows = 0;
  };
  explicit TDecodingPicture(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// A large picture is drawn in bands, and while it is still decoding, band by band as its rows
// become final: either way, every pixel is the one a single drawing of the whole picture gives.
TEST_F(ImageCacheTest, ALargePictureRendersAsInOnePass) {
  constexpr int kWidth = 1800;
  constexpr int kHeight = 1250;
  constexpr int kTargetWidth = 1280;
  constexpr int kTargetHeight = 900;  // more than a megapixel: the banded path
  forms::Raster raster = forms::MakeRaster(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Fine detail in both directions, so any shift or edge clamping at the split shows.
      const std::uint32_t r = static_cast<std::uint32_t>(x * 7 + y * 3) & 0xFF;
      const std::uint32_t g = static_cast<std::uint32_t>(x ^ y) & 0xFF;
      const std::uint32_t b = static_cast<std::uint32_t>((x * y) >> 3) & 0xFF;
      raster.pixels[static_cast<std::size_t>(y) * kWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  // What one drawing of the raster the picture holds gives: the file is decoded shrunk to the
  // screen when the picture is larger, the picture still decoding holds it whole.
  const auto drawnInOnePass = [](const Raster& held) {
    const QImage source(reinterpret_cast<const uchar*>(held.pixels.data()), held.width, held.height,
                        held.width * 4, QImage::Format_RGB32);
    QImage expected(kTargetWidth, kTargetHeight, QImage::Format_RGB32);
    QPainter painter(&expected);
    const bool shrinking = held.width > kTargetWidth || held.height > kTargetHeight;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, shrinking);
    painter.drawImage(QRect(0, 0, kTargetWidth, kTargetHeight), source);
    painter.end();
    return expected;
  };

  const auto bytes = test::WriteBmp24(raster);
  const auto path = folder_ / "large.bmp";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const TDecodingPicture decoding(raster);
  const struct {
    const char* picture;
    std::function<void(TPicture&)> load;
  } cases[] = {
      {"decoded", [&](TPicture& picture) { picture.LoadFromFile(path.string()); }},
      {"still decoding", [&](TPicture& picture) { picture.Assign(&decoding); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    TCoverForm form;
    form.SetBounds(0, 0, kTargetWidth, kTargetHeight);
    form.Image().SetBounds(0, 0, kTargetWidth, kTargetHeight);
    c.load(form.Image().Picture());
    form.Show();
    qt::QtImageWidget* widget = nullptr;
    for (QWidget* candidate : QApplication::allWidgets()) {
      if (auto* image = dynamic_cast<qt::QtImageWidget*>(candidate)) widget = image;
    }
    ASSERT_NE(widget, nullptr);
    const QImage rendered = widget->Rendering();
    ASSERT_EQ(rendered.size(), QSize(kTargetWidth, kTargetHeight));
    const QImage expected = drawnInOnePass(*form.Image().Picture().Graphic()->PixelData());

    int differing = 0;
    int firstRow = -1;
    for (int y = 0; y < kTargetHeight; ++y) {
      const auto* seen = reinterpret_cast<const QRgb*>(rendered.constScanLine(y));
      const auto* want = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
      for (int x = 0; x < kTargetWidth; ++x) {
        if ((seen[x] & 0xFFFFFF) != (want[x] & 0xFFFFFF)) {
          if (firstRow < 0) firstRow = y;
          ++differing;
        }
      }
    }
    EXPECT_EQ(differing, 0) << "pixels differ from the one-pass drawing, the first in row "
                            << firstRow;
  }
}

// A picture whose drawing takes as long as the test says: it draws until released or until
// its canvas is given up. Copies share the state, as copies of real pictures share their data.
class TSlowGraphic : public TGraphic {
 public:
  struct State {
    std::atomic<bool> released{false};
    std::atomic<bool> sawCancel{false};
    std::atomic<int> drawings{0};
  };
  TSlowGraphic() : state_(std::make_shared<State>()) {}
  void LoadFromBytes(std::span<const std::uint8_t>) override {}
  int Width() const override { return 10; }
  int Height() const override { return 10; }
  bool Empty() const override { return false; }
  void Draw(TCanvas& canvas, const TRect& dest) const override {
    ++state_->drawings;
    while (!state_->released) {
      if (canvas.Cancelled()) {
        state_->sawCancel = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    canvas.FillRect(dest, RGBColor(255, 0, 0));
  }
  std::unique_ptr<TGraphic> Clone() const override {
    auto copy = std::make_unique<TSlowGraphic>();
    copy->state_ = state_;
    return copy;
  }
  State& Shared() const { return *state_; }

 private:
  std::shared_ptr<State> state_;
};

qt::QtImageWidget* TheImageWidget() {
  for (QWidget* candidate : QApplication::allWidgets()) {
    if (auto* image = dynamic_cast<qt::QtImageWidget*>(candidate)) return image;
  }
  return nullptr;
}

TEST_F(ImageCacheTest, AWindowNeverWaitsForItsPictureAndGivesUpADrawingWhenItGoes) {
  const TSlowGraphic slow;
  {
    TCoverForm form;
    form.Image().Picture().Assign(&slow);
    form.Show();
    // The window paints and answers while its picture is being drawn.
    Settle([&] { return long{slow.Shared().drawings}; });
    qt::QtImageWidget* widget = TheImageWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(slow.Shared().drawings, 1);
    EXPECT_TRUE(widget->RenderingWithin(std::chrono::milliseconds(50)).isNull());
    slow.Shared().released = true;
    const QImage rendered = widget->Rendering();
    ASSERT_FALSE(rendered.isNull());
    EXPECT_EQ(rendered.pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
  }
  // A window that goes while its picture is being drawn ends that drawing and does not wait
  // for it.
  const TSlowGraphic endless;
  const auto start = std::chrono::steady_clock::now();
  {
    TCoverForm form;
    form.Image().Picture().Assign(&endless);
    form.Show();
    Settle([&] { return long{endless.Shared().drawings}; });
    ASSERT_EQ(endless.Shared().drawings, 1);
  }
  EXPECT_TRUE(endless.Shared().sawCancel);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace forms
