// A picture decoded on a helper thread, top row first.
#include "forms/graphics/RasterDecoding.h"

#include <algorithm>
#include <system_error>

namespace forms {

RasterDecoding::RasterDecoding(std::shared_ptr<Raster> raster, std::unique_ptr<RowDecoder> decoder)
    : raster_(std::move(raster)), decoder_(std::move(decoder)), height_(raster_->height) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    Run();
  }
}

RasterDecoding::~RasterDecoding() {
  stop_.store(true, std::memory_order_relaxed);
  {
    const std::lock_guard lock(mutex_);
    if (decoder_) decoder_->Stop();
  }
  if (thread_.joinable()) thread_.join();
}

void RasterDecoding::Run() {
  const bool topRowFirst = decoder_->TopRowFirst();
  int row = 0;
  try {
    while (row < height_ && !stop_.load(std::memory_order_relaxed)) {
      const int next = decoder_->DecodeRows(*raster_, row);
      if (next <= row) break;  // a decoder that makes no progress would loop for ever
      row = std::min(next, height_);
      if (topRowFirst) Publish(row);
    }
  } catch (...) {
    // Set-up errors were raised before this thread started; what fails now is the data
    // itself, and the picture shows what decoded.
  }
  if (stop_.load(std::memory_order_relaxed)) return;  // the picture is being dropped
  // The rows not written: below the last one written, or above it when written bottom first.
  const auto width = static_cast<std::ptrdiff_t>(raster_->width);
  const auto undecodedFrom = raster_->pixels.begin() + width * (topRowFirst ? row : 0);
  std::fill(undecodedFrom, undecodedFrom + width * (height_ - row), kUndecodedPixel);
  // The decoder's memory (a file, libjpeg's state) goes at once, freed outside the lock.
  std::unique_ptr<RowDecoder> done;
  {
    const std::lock_guard lock(mutex_);
    done = std::move(decoder_);
  }
  done.reset();
  Publish(height_);
}

void RasterDecoding::Publish(int finalRows) {
  {
    const std::lock_guard lock(mutex_);
    finalRows_ = finalRows;
  }
  rowsChanged_.notify_all();
}

int RasterDecoding::WaitForRows(int rows) const {
  std::unique_lock lock(mutex_);
  rowsChanged_.wait(lock, [&] { return finalRows_ >= std::min(rows, height_); });
  return finalRows_;
}

}  // namespace forms

namespace forms {

int RasterDecoding::WaitForRowsAtMost(int rows, std::chrono::milliseconds most) const {
  std::unique_lock lock(mutex_);
  rowsChanged_.wait_for(lock, most, [&] { return finalRows_ >= std::min(rows, height_); });
  return finalRows_;
}

}  // namespace forms
