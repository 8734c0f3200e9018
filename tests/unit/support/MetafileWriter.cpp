// Writers of WMF and EMF files for test fixtures.
#include "support/MetafileWriter.h"

#include <bit>

namespace forms::test {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, which makes the whole value little-endian.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, static_cast<std::uint16_t>(value));
  Put16(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

Params& Params::U16(std::uint16_t value) {
  Put16(data_, value);
  return *this;
}

Params& Params::U32(std::uint32_t value) {
  Put32(data_, value);
  return *this;
}

// Stores the float's bit pattern unchanged, not a converted number.
Params& Params::F32(float value) { return U32(std::bit_cast<std::uint32_t>(value)); }

Params& Params::Bytes(const std::vector<std::uint8_t>& bytes) {
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  return *this;
}

// Pads until all parameters so far, not just this text, are a multiple of `align`: three letters
// after 6 bytes make 9, padded to 12 for an align of 4. `align` must not be 0.
Params& Params::Text(const std::string& bytes, std::size_t align) {
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  while (data_.size() % align != 0) data_.push_back(0);
  return *this;
}

// Adds neither a terminator nor padding; a caller who needs them appends them.
Params& Params::Utf16(const std::u16string& text) {
  for (char16_t unit : text) U16(unit);
  return *this;
}

Params& Params::Zeros(std::size_t count) {
  data_.insert(data_.end(), count, 0);
  return *this;
}

// The size counts 16-bit words, including the three of size and function: a 5-byte body is padded
// to 6 and gives 6. `sizeWords` replaces only the number written; the body stays whole.
WmfWriter& WmfWriter::Record(std::uint16_t function, const Params& params,
                             std::optional<std::uint32_t> sizeWords) {
  std::vector<std::uint8_t> body = params.Data();
  if (body.size() % 2) body.push_back(0);
  Put32(records_, sizeWords.value_or(static_cast<std::uint32_t>(3 + body.size() / 2)));
  Put16(records_, function);
  records_.insert(records_.end(), body.begin(), body.end());
  return *this;
}

// Adds no record header and no padding, but the bytes still count towards the file size in
// Bytes().
WmfWriter& WmfWriter::Raw(const std::vector<std::uint8_t>& bytes) {
  records_.insert(records_.end(), bytes.begin(), bytes.end());
  return *this;
}

// Leaves the records untouched, so one writer can produce several variants of the same file.
std::vector<std::uint8_t> WmfWriter::Bytes(std::optional<PlaceableHeader> placeable,
                                           std::uint16_t objects, bool withEof) const {
  std::vector<std::uint8_t> out;
  if (placeable) {
    Put32(out, 0x9AC6CDD7);
    Put16(out, 0);
    for (std::int16_t v : {placeable->left, placeable->top, placeable->right, placeable->bottom}) {
      Put16(out, static_cast<std::uint16_t>(v));
    }
    Put16(out, placeable->unitsPerInch);
    Put32(out, 0);
    std::uint16_t checksum = 0;
    // XOR of the ten little-endian words before the checksum. It works on `out` from index 0, so
    // nothing may precede the placeable header.
    for (std::size_t i = 0; i < 20; i += 2) checksum ^= out[i] | (out[i + 1] << 8);
    Put16(out, checksum);
  }
  // Counts the 18-byte header, the records and the 6-byte end record, but not the placeable
  // header: one 10-byte record with the end gives 34 / 2 = 17.
  const std::size_t words = (18 + records_.size() + (withEof ? 6 : 0)) / 2;
  Put16(out, 1);  // in memory
  Put16(out, 9);  // header words
  Put16(out, 0x300);
  Put32(out, static_cast<std::uint32_t>(words));
  Put16(out, objects);
  Put32(out, 0);  // largest record, unused by readers
  Put16(out, 0);
  out.insert(out.end(), records_.begin(), records_.end());
  if (withEof) {
    // The end record is a bare header: three words long, function 0.
    Put32(out, 3);
    Put16(out, 0);
  }
  return out;
}

// Unlike in WMF, the size is in bytes and includes the 8 of type and size: a 5-byte body is padded
// to 8 and gives 16.
EmfWriter& EmfWriter::Record(std::uint32_t type, const Params& params,
                             std::optional<std::uint32_t> size) {
  std::vector<std::uint8_t> body = params.Data();
  while (body.size() % 4) body.push_back(0);
  Put32(records_, type);
  Put32(records_, size.value_or(static_cast<std::uint32_t>(8 + body.size())));
  records_.insert(records_.end(), body.begin(), body.end());
  // Counts the record even if its size is overridden; Bytes() puts the count in the header.
  ++count_;
  return *this;
}

std::vector<std::uint8_t> EmfWriter::Bytes(const EmfHeader& header, bool withEof) const {
  std::vector<std::uint8_t> out;
  // Must equal the bytes written from here up to the records, since readers find the first record
  // by it.
  constexpr std::uint32_t kHeaderSize = 88;
  const std::uint32_t total =
      kHeaderSize + static_cast<std::uint32_t>(records_.size()) + (withEof ? 20 : 0);
  Put32(out, 1);
  Put32(out, kHeaderSize);
  for (std::int32_t v : header.bounds) Put32(out, static_cast<std::uint32_t>(v));
  for (std::int32_t v : header.frame) Put32(out, static_cast<std::uint32_t>(v));
  Put32(out, 0x464D4520);
  Put32(out, 0x10000);
  Put32(out, total);
  // The header is itself a record: three added records and the end record give 5.
  Put32(out, count_ + 1 + (withEof ? 1 : 0));
  Put16(out, header.handles);
  Put16(out, 0);
  Put32(out, 0);  // no description
  Put32(out, 0);
  Put32(out, 0);  // no palette
  for (std::int32_t v : header.device) Put32(out, static_cast<std::uint32_t>(v));
  for (std::int32_t v : header.millimetres) Put32(out, static_cast<std::uint32_t>(v));
  out.insert(out.end(), records_.begin(), records_.end());
  if (withEof) {
    // End record: type 14, 20 bytes, no palette entries, and the size repeated in its last field.
    for (std::uint32_t v : {14u, 20u, 0u, 0u, 20u}) Put32(out, v);
  }
  return out;
}

}  // namespace forms::test
