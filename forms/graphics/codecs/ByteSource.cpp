// File bytes from memory or through a moving window on the file.
#include "forms/graphics/codecs/ByteSource.h"

#include <algorithm>

#include "forms/Exceptions.h"

namespace forms {

// Serves ranges of a picture's bytes from memory, from a window that slides over a file, or from a
// slice of another source. Bytes raises an error for a range that leaves the source, while
// BytesUpTo shortens it, so the Read overrides receive ranges that already lie inside. A file's
// Read may refill its single window buffer, which invalidates spans handed out before; a file's
// CopyTo goes around the window and leaves it as it was.
std::span<const std::uint8_t> ByteSource::Bytes(std::uint64_t offset, std::uint64_t count) {
  if (!Has(offset, count)) {
    throw EInvalidGraphic(std::string(what_) + " is truncated: " + std::to_string(count) +
                          " bytes at offset " + std::to_string(offset) + " lie beyond its " +
                          std::to_string(Size()) + " bytes");
  }
  return Read(offset, static_cast<std::size_t>(count));
}

std::span<const std::uint8_t> ByteSource::BytesUpTo(std::uint64_t offset, std::uint64_t count) {
  if (offset >= Size()) return {};
  return Read(offset, static_cast<std::size_t>(std::min(count, Size() - offset)));
}

std::span<const std::uint8_t> MemoryBytes::Read(std::uint64_t offset, std::size_t count) {
  return data_.subspan(static_cast<std::size_t>(offset), count);
}

std::size_t MemoryBytes::CopyTo(std::uint64_t offset, std::span<std::uint8_t> out) {
  const auto bytes = BytesUpTo(offset, out.size());
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return bytes.size();
}

std::size_t FileBytes::CopyTo(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset >= Size()) return 0;
  return file_.ReadAt(
      offset,
      out.first(static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), Size() - offset))));
}

std::span<const std::uint8_t> FileBytes::Read(std::uint64_t offset, std::size_t count) {
  // The order test comes first because the offsets are unsigned. A window at 1000 holding 500
  // bytes serves 300 bytes at 1200 (200 + 300 = 500), but 301 bytes there refill it.
  const bool inside = offset >= windowStart_ && offset - windowStart_ + count <= window_.size();
  if (!inside) {
    const std::uint64_t length = std::max<std::uint64_t>(count, kWindowBytes);
    // Reading backwards (the rows of a bottom-up bitmap, top row first), the window ends at
    // the read; otherwise it starts there.
    const bool backwards = !window_.empty() && offset < windowStart_;
    windowStart_ = backwards && offset + count > length ? offset + count - length
                   : backwards                          ? 0
                                                        : offset;
    window_.resize(static_cast<std::size_t>(std::min(length, Size() - windowStart_)));
    // Trims the window to what was really read, so leftover buffer contents are not served as file
    // data.
    window_.resize(file_.ReadAt(windowStart_, window_));
    if (offset - windowStart_ + count > window_.size()) {
      throw EReadError("the picture file has shrunk while it was being read");
    }
  }
  return std::span<const std::uint8_t>(window_).subspan(
      static_cast<std::size_t>(offset - windowStart_), count);
}

std::span<const std::uint8_t> ByteRange::Read(std::uint64_t offset, std::size_t count) {
  // The slice's start is added here, and the enclosing source checks the shifted range again under
  // its own name.
  return whole_->Bytes(offset_ + offset, count);
}

std::size_t ByteRange::CopyTo(std::uint64_t offset, std::span<std::uint8_t> out) {
  // Clips to the slice, since the enclosing source would stop only at its own end: with size_ 100,
  // offset 90 and a 64-byte buffer, 10 bytes are requested.
  if (offset >= size_) return 0;
  return whole_->CopyTo(
      offset_ + offset,
      out.first(static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset))));
}

}  // namespace forms
