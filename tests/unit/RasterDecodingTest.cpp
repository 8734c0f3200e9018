// Tests of decoding on a helper thread: rows become final from the top down, a drawing can wait
// for the ones it needs, a failing decoder leaves the rest grey, and a dropped picture stops its
// decoder.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "forms/graphics/RasterDecoding.h"
#include "support/StepGate.h"

namespace forms {
namespace {

constexpr int kWidth = 3;

std::uint32_t RowColour(int row) { return 0xFF000000u | static_cast<std::uint32_t>(row); }

// Writes one row per step, each row in a colour of its own, as far as the test lets it; it
// throws at `failAt` and makes no progress at `stallAt`.
class SteppedDecoder : public RowDecoder {
 public:
  SteppedDecoder(std::shared_ptr<test::StepGate> gate, int failAt = -1, int stallAt = -1)
      : gate_(std::move(gate)), failAt_(failAt), stallAt_(stallAt) {}

  int DecodeRows(Raster& raster, int firstRow) override {
    gate_->Take(firstRow);
    if (firstRow == failAt_) throw std::runtime_error("the data ends here");
    if (firstRow == stallAt_) return firstRow;
    for (int x = 0; x < raster.width; ++x) raster.At(x, firstRow) = RowColour(firstRow);
    return firstRow + 1;
  }

 private:
  std::shared_ptr<test::StepGate> gate_;
  int failAt_;
  int stallAt_;
};

std::shared_ptr<Raster> Unwritten(int height) {
  return std::make_shared<Raster>(MakeRasterToOverwrite(kWidth, height));
}

TEST(RasterDecoding, RowsBecomeFinalFromTheTopAndAWaitReturnsOnceItsRowsAre) {
  auto gate = std::make_shared<test::StepGate>();
  auto raster = Unwritten(40);
  RasterDecoding decoding(raster, std::make_unique<SteppedDecoder>(gate));

  EXPECT_EQ(decoding.WaitForRows(0), 0);  // only asks: nothing is decoded yet
  gate->Allow(10);
  const int final = decoding.WaitForRows(10);
  EXPECT_EQ(final, 10);
  for (int row = 0; row < final; ++row) EXPECT_EQ(raster->At(0, row), RowColour(row)) << row;

  gate->Allow(40);
  EXPECT_EQ(decoding.WaitForRows(1000), 40);  // more rows than there are: all of them
  for (int row = 0; row < 40; ++row) EXPECT_EQ(raster->At(kWidth - 1, row), RowColour(row)) << row;
}

// A decoder that fails, or stops making progress, ends the decoding: the rows it wrote stay,
// the others are grey, and nobody waits for ever.
TEST(RasterDecoding, RowsADecoderCouldNotWriteAreGrey) {
  const struct {
    const char* decoder;
    int failAt;
    int stallAt;
  } cases[] = {{"throws", 5, -1}, {"makes no progress", -1, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decoder);
    auto gate = std::make_shared<test::StepGate>();
    gate->Allow(20);
    auto raster = Unwritten(20);
    RasterDecoding decoding(raster, std::make_unique<SteppedDecoder>(gate, c.failAt, c.stallAt));
    decoding.WaitUntilDecoded();
    EXPECT_EQ(decoding.WaitForRows(0), 20);
    for (int row = 0; row < 5; ++row) EXPECT_EQ(raster->At(1, row), RowColour(row)) << row;
    for (int row = 5; row < 20; ++row) EXPECT_EQ(raster->At(1, row), kUndecodedPixel) << row;
  }
}

// A decoder slow enough that decoding every row would take seconds: dropping the picture after
// its first row ends the decoding within a step or two.
TEST(RasterDecoding, DroppingThePictureStopsItsDecoder) {
  class SlowDecoder : public RowDecoder {
   public:
    explicit SlowDecoder(int& steps) : steps_(steps) {}
    int DecodeRows(Raster&, int firstRow) override {
      ++steps_;  // read by the test only after the decoding's thread has ended
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return firstRow + 1;
    }

   private:
    int& steps_;
  };
  constexpr int kRows = 5000;
  int steps = 0;
  {
    RasterDecoding decoding(Unwritten(kRows), std::make_unique<SlowDecoder>(steps));
    decoding.WaitForRows(1);
  }
  EXPECT_LT(steps, 100);
}

}  // namespace
}  // namespace forms
