// A file in memory that tells the test of every read a decoder makes of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "forms/graphics/codecs/ByteSource.h"

namespace forms::test {

class WatchedBytes final : public ByteSource {
 public:
  // `onRead(count)` runs before each read of `count` bytes is answered; it may block.
  WatchedBytes(std::vector<std::uint8_t> data, std::function<void(std::size_t)> onRead)
      : ByteSource("picture file"), data_(std::move(data)), onRead_(std::move(onRead)) {}
  std::uint64_t Size() const override { return data_.size(); }
  std::size_t CopyTo(std::uint64_t offset, std::span<std::uint8_t> out) override {
    const auto bytes = BytesUpTo(offset, out.size());
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return bytes.size();
  }

 private:
  std::span<const std::uint8_t> Read(std::uint64_t offset, std::size_t count) override {
    onRead_(count);
    return std::span<const std::uint8_t>(data_).subspan(static_cast<std::size_t>(offset), count);
  }

  std::vector<std::uint8_t> data_;
  std::function<void(std::size_t)> onRead_;
};

}  // namespace forms::test
