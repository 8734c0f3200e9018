// The one picture decoding started ahead of its load, and the checks before a load takes it.
#include "forms/graphics/PicturePrefetch.h"

#include <exception>
#include <memory>
#include <thread>

#include "forms/FileSystem.h"

namespace forms {
namespace {

class Prefetch {
 public:
  Prefetch(std::string fileName, FileStamp stamp, Size cover, PictureFileStart start)
      : fileName_(std::move(fileName)),
        stamp_(stamp),
        cover_(cover),
        start_(start),
        helper_([this] { SetUp(); }) {}
  // A decoding still at work stops at its next rows (RasterDecoding).
  ~Prefetch() { Join(); }
  Prefetch(const Prefetch&) = delete;
  Prefetch& operator=(const Prefetch&) = delete;

  std::optional<DecodedRaster> Take(const std::string& fileName, Size cover,
                                    PictureFileStart start) {
    Join();
    if (!started_ || fileName != fileName_ || cover != cover_ || start != start_) {
      return std::nullopt;
    }
    if (ReadFileStamp(fileName_) != stamp_) return std::nullopt;  // changed since the start
    return std::move(started_);
  }

 private:
  // On the helper thread; what it writes is read only after Join.
  void SetUp() {
    try {
      started_ = start_(fileName_, cover_);
    } catch (const std::exception&) {
      started_.reset();  // the load reads the file itself and reports the error
    }
  }

  void Join() {
    if (helper_.joinable()) helper_.join();
  }

  const std::string fileName_;
  const FileStamp stamp_;
  const Size cover_;
  const PictureFileStart start_;
  std::optional<DecodedRaster> started_;
  std::thread helper_;  // last: it starts once everything above exists
};

std::unique_ptr<Prefetch> pending;  // only ever touched by the thread that runs the program

}  // namespace

void StartPicturePrefetch(std::string fileName, Size cover, PictureFileStart start) {
  pending.reset();
  if (cover.width <= 0 || cover.height <= 0) return;
  const std::optional<FileStamp> stamp = ReadFileStamp(fileName);
  if (!stamp) return;
  try {
    pending = std::make_unique<Prefetch>(std::move(fileName), *stamp, cover, start);
  } catch (const std::exception&) {
    // No thread could be started: the load decodes as it always does.
  }
}

std::optional<DecodedRaster> TakePicturePrefetch(const std::string& fileName, Size cover,
                                                 PictureFileStart start) {
  if (!pending) return std::nullopt;
  std::unique_ptr<Prefetch> taken = std::move(pending);
  return taken->Take(fileName, cover, start);
}

DecodedRaster TakePrefetchOrStart(const std::string& fileName, Size cover, PictureFileStart start) {
  std::optional<DecodedRaster> taken = TakePicturePrefetch(fileName, cover, start);
  return taken ? std::move(*taken) : start(fileName, cover);
}

void DropPicturePrefetch() { pending.reset(); }

}  // namespace forms
