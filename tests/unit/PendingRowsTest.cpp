// Tests of a bitmap or an icon decoded on a helper thread after its header was checked: the
// rows of a bottom-up file still become final top row first, an RLE file (whose stream can only
// be read bottom row first) shows no row until all are in, a picture dropped while its file is
// still being read stops reading it (also a PNG inside an icon, read through libpng), and a
// drawing given up meanwhile does not wait for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "forms/graphics/Bitmap.h"
#include "forms/graphics/RasterDecoding.h"
#include "forms/graphics/codecs/BmpDecoder.h"
#include "forms/graphics/codecs/ByteSource.h"
#include "forms/graphics/codecs/IcoDecoder.h"
#include "forms/graphics/codecs/PendingRows.h"
#include "support/BmpWriter.h"
#include "support/IcoWriter.h"
#include "support/PngWriter.h"
#include "support/RecordingCanvas.h"
#include "support/SmallPictures.h"
#include "support/StepGate.h"
#include "support/WatchedBytes.h"

namespace forms {
namespace {

using namespace std::chrono_literals;

// A file in memory whose reads stop at a gate: the test lets through as many as it wants,
// and counts them.
std::unique_ptr<ByteSource> GatedBytes(std::vector<std::uint8_t> data,
                                       std::shared_ptr<test::StepGate> gate) {
  return std::make_unique<test::WatchedBytes>(std::move(data),
                                              [gate](std::size_t) { gate->TakeNext(); });
}

// The file's header is checked here, with every read it needs; its rows then decode on a
// helper thread into the raster, one read a row as the gate lets them.
using Starter = std::function<std::unique_ptr<PendingRows>(std::unique_ptr<ByteSource>, Size)>;

struct Started {
  Started(std::vector<std::uint8_t> file, std::shared_ptr<test::StepGate> gate,
          const Starter& start = StartBmp)
      : gate(std::move(gate)) {
    this->gate->Allow(1000000);
    auto pending = start(GatedBytes(std::move(file), this->gate), {});
    this->gate->Allow(this->gate->Taken());  // the rows wait for the test
    raster = pending->Rows().Output();
    decoding = std::make_unique<RasterDecoding>(raster, MakeRowDecoder(std::move(pending)));
  }
  // Drops the decoding while it waits at the gate, which opens a moment later; returns how
  // many reads the file has seen by then.
  int ReadsAfterDropping() {
    std::thread open([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // being dropped by then
      gate->Allow(1000000);
    });
    decoding.reset();
    open.join();
    return gate->Taken();
  }
  // A test that ends early must not leave the decoding waiting at the gate for ever.
  ~Started() {
    gate->Allow(1000000);
    decoding.reset();
  }

  std::shared_ptr<test::StepGate> gate;
  std::shared_ptr<Raster> raster;
  std::unique_ptr<RasterDecoding> decoding;
};

constexpr int kWidth = 40, kHeight = 300;

// Rows of a bottom-up file are read from its end backwards: the top rows are final first, as
// they come, and a drawing can show them while the rest are read.
TEST(PendingRows, BottomUpBitmapRowsBecomeFinalTopRowFirst) {
  const Raster picture = test::GradientPicture(kWidth, kHeight);
  auto gate = std::make_shared<test::StepGate>();
  Started started(test::WriteBmp24(picture), gate);

  gate->Allow(gate->Taken() + 30);  // a read a row
  const int final = started.decoding->WaitForRowsAtMost(30, 10s);
  ASSERT_EQ(final, 30);
  for (int y = 0; y < final; ++y) {
    for (int x = 0; x < kWidth; x += 13) {
      ASSERT_EQ(started.raster->At(x, y), picture.At(x, y)) << x << ", " << y;
    }
  }

  gate->Allow(1000000);
  started.decoding->WaitUntilDecoded();
  EXPECT_EQ(started.raster->At(kWidth - 1, kHeight - 1), picture.At(kWidth - 1, kHeight - 1));
}

// An RLE stream is stored bottom row first: none of its rows may be drawn before all are in,
// however many it has decoded.
TEST(PendingRows, RunLengthBitmapShowsItsRowsOnlyWhenAllAreIn) {
  // Literal runs, so that the stream spans several of the decoder's reads.
  test::DibSpec spec;
  spec.width = 250;
  spec.height = kHeight;
  spec.bitCount = 8;
  spec.compression = 1;
  for (std::uint32_t i = 0; i < 256; ++i) spec.palette.push_back(0x010101u * i);
  for (int y = 0; y < kHeight; ++y) {
    spec.pixels.push_back(0);
    spec.pixels.push_back(250);
    for (int x = 0; x < 250; ++x) spec.pixels.push_back(static_cast<std::uint8_t>(x + y));
    spec.pixels.push_back(0);
    spec.pixels.push_back(0);
  }
  const auto file = test::WriteBmp(spec);
  const Raster whole = DecodeBmp(file);
  auto gate = std::make_shared<test::StepGate>();
  Started started(file, gate);

  gate->Allow(gate->Taken() + 1);  // one chunk of the stream: a good part of its rows
  EXPECT_EQ(started.decoding->WaitForRowsAtMost(1, 300ms), 0);

  gate->Allow(1000000);
  started.decoding->WaitUntilDecoded();
  for (int y : {0, kHeight / 2, kHeight - 1}) {
    EXPECT_EQ(started.raster->At(7, y), whole.At(7, y)) << y;
  }
}

// A picture dropped while its rows are being read stops at the row it is at: its file is not
// read any further and nothing is left running.
TEST(PendingRows, DroppingThePictureStopsReadingItsFile) {
  auto gate = std::make_shared<test::StepGate>();
  Started started(test::WriteBmp24(test::GradientPicture(kWidth, kHeight)), gate);
  const int headerReads = gate->Taken();
  gate->Allow(headerReads + 10);
  ASSERT_EQ(started.decoding->WaitForRowsAtMost(10, 10s), 10);

  EXPECT_LE(started.ReadsAfterDropping(), headerReads + 12);
}

#ifndef _WIN32
// A PNG inside an icon is read through libpng a row at a time on the helper thread: its rows
// come as its data is read, and dropping the picture stops the reading there too. (On Windows
// the system's imaging component decodes it in one call.)
TEST(PendingRows, PngIconRowsComeAsReadAndStopWithThePicture) {
  // Noise does not compress: each row takes reads of its own.
  constexpr int kWide = 4000;
  Raster noise = MakeRaster(kWide, kHeight);
  std::uint32_t seed = 12345;
  for (std::uint32_t& pixel : noise.pixels) {
    seed = seed * 1664525u + 1013904223u;
    pixel = 0xFF000000u | (seed >> 8);
  }
  auto gate = std::make_shared<test::StepGate>();
  Started started(test::WriteIco({test::IcoEntry(0, 32, test::WritePng(noise))}), gate, StartIco);
  ASSERT_EQ(started.raster->width, kWide);
  const int headerReads = gate->Taken();
  gate->Allow(headerReads + 20);
  const int rows = started.decoding->WaitForRowsAtMost(1, 10s);
  EXPECT_GE(rows, 1);
  EXPECT_LT(rows, kHeight / 2);
  EXPECT_EQ(started.raster->At(7, 0), noise.At(7, 0));

  EXPECT_LE(started.ReadsAfterDropping(), headerReads + 40);
}
#endif

// A drawing that cannot wait for the rows it needs (a picture drawn whole) gives up as soon as
// its window goes: it does not wait for the decoding to end.
TEST(PendingRows, ADrawingGivenUpDoesNotWaitForTheDecoding) {
  class LoadedBitmap : public TBitmap {
   public:
    using TRasterGraphic::Replace;
  };
  class GivenUpCanvas : public test::RecordingCanvas {
   public:
    bool Cancelled() const override { return true; }
  };
  const auto file = test::WriteBmp24(test::GradientPicture(kWidth, kHeight));
  auto gate = std::make_shared<test::StepGate>();
  const int headerReads = Started(file, gate).gate->Taken();

  gate = std::make_shared<test::StepGate>();
  gate->Allow(headerReads);  // the rows wait for the test
  LoadedBitmap bitmap;
  bitmap.Replace(StartRowDecoding(StartBmp(GatedBytes(file, gate), {})));
  // Opened at the latest when the test ends, and after a while: a drawing that waits for the
  // decoding then ends, and draws.
  struct Opener {
    std::shared_ptr<test::StepGate> gate;
    std::thread late;
    ~Opener() {
      gate->Allow(1000000);
      late.join();
    }
  } opener{gate, std::thread([gate] {
             gate->WaitUntilAllowed(1000000, 5s);
             gate->Allow(1000000);
           })};

  GivenUpCanvas givenUp;
  bitmap.Draw(givenUp, {0, 0, 10, 10});
  EXPECT_TRUE(givenUp.Drawing().empty());
  EXPECT_LT(gate->Taken(), headerReads + kHeight) << "the drawing waited for the decoding";

  gate->Allow(1000000);
  test::RecordingCanvas canvas;
  bitmap.Draw(canvas, {0, 0, 10, 10});
  EXPECT_EQ(canvas.lastRaster.height, kHeight);
}

}  // namespace
}  // namespace forms
