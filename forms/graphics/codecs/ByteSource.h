// The bytes of a picture file, held in memory or read through a bounded window on the file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "forms/FileSystem.h"

namespace forms {

// Where a decoder reads a file's bytes from. A span handed out stays valid until the next
// call; a read beyond the end raises EInvalidGraphic naming what was being read.
class ByteSource {
 public:
  explicit ByteSource(const char* what) : what_(what) {}
  virtual ~ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  virtual std::uint64_t Size() const = 0;
  bool Has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= Size() && count <= Size() - offset;
  }
  // The `count` bytes at `offset`.
  std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::uint64_t count);
  // Up to `count` bytes at `offset`: fewer where the file ends.
  std::span<const std::uint8_t> BytesUpTo(std::uint64_t offset, std::uint64_t count);
  // Copies up to `out.size()` bytes from `offset` into `out`, past any window (for a library
  // that reads into its own buffers); returns how many were copied, fewer where the file ends.
  virtual std::size_t CopyTo(std::uint64_t offset, std::span<std::uint8_t> out) = 0;

 protected:
  // Called only for ranges inside the file.
  virtual std::span<const std::uint8_t> Read(std::uint64_t offset, std::size_t count) = 0;

 private:
  const char* what_;
};

// A file held in memory.
class MemoryBytes final : public ByteSource {
 public:
  MemoryBytes(std::span<const std::uint8_t> data, const char* what)
      : ByteSource(what), data_(data) {}
  std::uint64_t Size() const override { return data_.size(); }
  std::size_t CopyTo(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> Read(std::uint64_t offset, std::size_t count) override;
  std::span<const std::uint8_t> data_;
};

// A file read through a buffer of about kWindowBytes that moves along with the reads, forwards
// or backwards: a picture of hundreds of megabytes costs one window. A single read larger than
// the window (one row of a very wide picture) widens it for that read.
class FileBytes final : public ByteSource {
 public:
  static constexpr std::size_t kWindowBytes = std::size_t{1} << 20;

  // Throws as ReadOnlyFile does.
  FileBytes(const std::string& path, std::size_t maxBytes, const char* what)
      : ByteSource(what), file_(path, maxBytes) {}
  std::uint64_t Size() const override { return file_.Size(); }
  std::size_t CopyTo(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> Read(std::uint64_t offset, std::size_t count) override;
  ReadOnlyFile file_;
  std::vector<std::uint8_t> window_;
  std::uint64_t windowStart_ = 0;
};

// A part of another file (an image inside an icon), read as a file of its own: reads never
// reach past its end into the rest of the file.
class ByteRange final : public ByteSource {
 public:
  // `offset` and `size` lie inside `whole`.
  ByteRange(std::unique_ptr<ByteSource> whole, std::uint64_t offset, std::uint64_t size,
            const char* what)
      : ByteSource(what), whole_(std::move(whole)), offset_(offset), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t CopyTo(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> Read(std::uint64_t offset, std::size_t count) override;
  const std::unique_ptr<ByteSource> whole_;
  const std::uint64_t offset_;
  const std::uint64_t size_;
};

}  // namespace forms
