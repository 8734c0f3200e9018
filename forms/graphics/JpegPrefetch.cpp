// The one JPEG decoding started ahead of its load, and the checks before a load takes it.
#include "forms/graphics/JpegPrefetch.h"

#include <exception>
#include <thread>

#include "forms/FileSystem.h"
#include "forms/graphics/Graphic.h"
#include "forms/graphics/codecs/ByteSource.h"

namespace forms {
namespace {

class Prefetch {
 public:
  Prefetch(std::string fileName, FileStamp stamp, Size cover)
      : fileName_(std::move(fileName)),
        stamp_(stamp),
        cover_(cover),
        helper_([this] { SetUp(); }) {}
  // A decoding still at work stops at its next rows (RasterDecoding).
  ~Prefetch() { Join(); }
  Prefetch(const Prefetch&) = delete;
  Prefetch& operator=(const Prefetch&) = delete;

  std::optional<StartedJpegDecoding> Take(const std::string& fileName, Size cover) {
    Join();
    if (!started_ || fileName != fileName_ || cover != cover_) return std::nullopt;
    if (ReadFileStamp(fileName_) != stamp_) return std::nullopt;  // changed since the start
    return std::move(started_);
  }

 private:
  // On the helper thread; what it writes is read only after Join.
  void SetUp() {
    try {
      started_ = StartJpegDecoding(
          std::make_unique<FileBytes>(fileName_, kMaxPictureFileBytes, "JPEG file"), cover_);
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
  std::optional<StartedJpegDecoding> started_;
  std::thread helper_;  // last: it starts once everything above exists
};

std::unique_ptr<Prefetch> pending;  // only ever touched by the thread that runs the program

}  // namespace

void StartJpegPrefetch(std::string fileName, Size cover) {
  pending.reset();
  if (cover.width <= 0 || cover.height <= 0) return;
  const std::optional<FileStamp> stamp = ReadFileStamp(fileName);
  if (!stamp) return;
  try {
    pending = std::make_unique<Prefetch>(std::move(fileName), *stamp, cover);
  } catch (const std::exception&) {
    // No thread could be started: the load decodes as it always does.
  }
}

std::optional<StartedJpegDecoding> TakeJpegPrefetch(const std::string& fileName, Size cover) {
  if (!pending) return std::nullopt;
  std::unique_ptr<Prefetch> taken = std::move(pending);
  return taken->Take(fileName, cover);
}

void DropJpegPrefetch() { pending.reset(); }

}  // namespace forms
