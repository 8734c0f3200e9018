// Tests of an image peer's rendering on a helper thread: only a drawing that ended well is
// shown; one that raised or was given up is not, and its end is still seen by whoever waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>

#include "forms/graphics/GraphicRendering.h"

namespace forms {
namespace {

using std::chrono::milliseconds;

// A picture with nothing in it: the rendering under test does all the drawing.
class TPlainGraphic : public TGraphic {
 public:
  void LoadFromBytes(std::span<const std::uint8_t>) override {}
  int Width() const override { return 1; }
  int Height() const override { return 1; }
  bool Empty() const override { return false; }
  void Draw(TCanvas&, const TRect&) const override {}
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TPlainGraphic>(); }
};

enum class Drawing { kEnds, kRaises, kWaitsForCancel };

// A rendering that ends, raises, or draws until it is given up, as the test says.
class TestRendering : public GraphicRendering {
 public:
  TestRendering(const TGraphic& graphic, Drawing drawing)
      : GraphicRendering(graphic), drawing_(drawing) {}
  std::atomic<bool> sawCancel{false};

 protected:
  void Draw(const TGraphic&, const std::atomic<bool>& cancelled) override {
    if (drawing_ == Drawing::kRaises) throw std::runtime_error("the picture's data fails");
    if (drawing_ != Drawing::kWaitsForCancel) return;
    while (!cancelled.load()) std::this_thread::sleep_for(milliseconds(1));
    sawCancel = true;
  }

 private:
  const Drawing drawing_;
};

TEST(GraphicRendering, OnlyADrawingThatEndedWellIsShownAndEveryEndIsSeen) {
  const TPlainGraphic graphic;
  const struct {
    const char* name;
    Drawing drawing;
    bool cancel;
    bool succeeded;
  } cases[] = {
      {"ends", Drawing::kEnds, false, true},
      {"raises", Drawing::kRaises, false, false},
      {"given up", Drawing::kWaitsForCancel, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRendering rendering(graphic, c.drawing);
    std::thread helper([&] { rendering.Run(); });
    if (c.cancel) {
      EXPECT_FALSE(rendering.WaitUntilDone(milliseconds(50))) << "it draws until given up";
      rendering.Cancel();
    }
    EXPECT_TRUE(rendering.WaitUntilDone(std::nullopt));
    helper.join();
    EXPECT_TRUE(rendering.Done());
    EXPECT_EQ(rendering.Succeeded(), c.succeeded);
    EXPECT_EQ(rendering.sawCancel, c.cancel);
  }
}

}  // namespace
}  // namespace forms
