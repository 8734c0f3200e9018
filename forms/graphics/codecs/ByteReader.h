// Bounds-checked little-endian reads over untrusted picture bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "forms/Exceptions.h"

namespace forms {

// Every offset is 64-bit so that header fields added together can never wrap; a read that
// would leave the data raises EInvalidGraphic naming what was being read.
class ByteReader {
 public:
  ByteReader(std::span<const std::uint8_t> data, const char* what) : data_(data), what_(what) {}

  std::uint64_t Size() const { return data_.size(); }

  bool Has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= data_.size() && count <= data_.size() - offset;
  }

  void Need(std::uint64_t offset, std::uint64_t count) const {
    if (!Has(offset, count)) {
      throw EInvalidGraphic(std::string(what_) + " is truncated: " + std::to_string(count) +
                            " bytes at offset " + std::to_string(offset) + " lie beyond its " +
                            std::to_string(data_.size()) + " bytes");
    }
  }

  std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::uint64_t count) const {
    Need(offset, count);
    return data_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
  }

  std::uint8_t U8(std::uint64_t offset) const { return Bytes(offset, 1)[0]; }

  std::uint16_t U16(std::uint64_t offset) const {
    auto b = Bytes(offset, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }

  std::uint32_t U32(std::uint64_t offset) const {
    auto b = Bytes(offset, 4);
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
           (std::uint32_t{b[3]} << 24);
  }

  std::int32_t I32(std::uint64_t offset) const { return static_cast<std::int32_t>(U32(offset)); }

 private:
  std::span<const std::uint8_t> data_;
  const char* what_;
};

}  // namespace forms
