// Writers of WMF and EMF files for test fixtures: records are given as raw parameters, so
// hostile files are as easy to make as good ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace forms::test {

// Little-endian parameter bytes, built field by field.
class Params {
 public:
  Params& U16(std::uint16_t value);
  Params& I16(int value) { return U16(static_cast<std::uint16_t>(value)); }
  Params& U32(std::uint32_t value);
  Params& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
  Params& F32(float value);
  Params& Bytes(const std::vector<std::uint8_t>& bytes);
  // The text's bytes, then NULs until the parameters fill a multiple of `align` bytes.
  Params& Text(const std::string& bytes, std::size_t align);
  // UTF-16LE code units of ASCII or BMP text given as UTF-16 units.
  Params& Utf16(const std::u16string& text);
  Params& Zeros(std::size_t count);
  const std::vector<std::uint8_t>& Data() const { return data_; }
  std::size_t Size() const { return data_.size(); }

 private:
  std::vector<std::uint8_t> data_;
};

struct PlaceableHeader {
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint16_t unitsPerInch = 1440;
};

class WmfWriter {
 public:
  // A record: size in words (or `sizeWords` as given), the function, then the parameters.
  WmfWriter& Record(std::uint16_t function, const Params& params,
                    std::optional<std::uint32_t> sizeWords = std::nullopt);
  // Raw bytes appended after the records written so far.
  WmfWriter& Raw(const std::vector<std::uint8_t>& bytes);
  // Placeable header (when given), META_HEADER, the records and, unless `withEof` is false,
  // the end-of-file record.
  std::vector<std::uint8_t> Bytes(std::optional<PlaceableHeader> placeable,
                                  std::uint16_t objects = 8, bool withEof = true) const;

 private:
  std::vector<std::uint8_t> records_;
};

struct EmfHeader {
  std::int32_t bounds[4] = {0, 0, 99, 99};     // device pixels, inclusive
  std::int32_t frame[4] = {0, 0, 2645, 2645};  // hundredths of a millimetre
  std::uint16_t handles = 8;
  std::int32_t device[2] = {1024, 768};
  std::int32_t millimetres[2] = {271, 203};  // 96 dots per inch, near enough
};

class EmfWriter {
 public:
  // A record: type, size (or `size` as given), then the parameters padded to 4 bytes.
  EmfWriter& Record(std::uint32_t type, const Params& params,
                    std::optional<std::uint32_t> size = std::nullopt);
  std::vector<std::uint8_t> Bytes(const EmfHeader& header = {}, bool withEof = true) const;

 private:
  std::vector<std::uint8_t> records_;
  std::uint32_t count_ = 0;
};

}  // namespace forms::test
