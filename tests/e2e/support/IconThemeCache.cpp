// Reading icon-theme.cache. Its layout, all big-endian: a header (major and minor version, 16 bits
// each, then the offsets of the hash table and the folder list), the folder list (a count, then one
// string offset per folder), the hash table (a bucket count, then per bucket the offset of its
// first icon or 0xFFFFFFFF); each icon holds the next icon's offset in its bucket, its name's
// offset and the offset of its image list (a count, then per image a 16-bit folder index,
// 16-bit flags and a 32-bit offset).
#include "support/IconThemeCache.h"

#include <stdexcept>

namespace forms::e2e {
namespace {

constexpr std::uint32_t kEnd = 0xFFFFFFFF;

class CacheReader {
 public:
  explicit CacheReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

  std::uint32_t U16(std::uint32_t at) const {
    Need(at, 2);
    return (bytes_[at] << 8) | bytes_[at + 1];
  }
  std::uint32_t U32(std::uint32_t at) const {
    Need(at, 4);
    return (std::uint32_t{bytes_[at]} << 24) | (bytes_[at + 1] << 16) | (bytes_[at + 2] << 8) |
           bytes_[at + 3];
  }
  std::string String(std::uint32_t at) const {
    std::string text;
    for (Need(at, 1); bytes_[at] != 0; Need(++at, 1)) text += static_cast<char>(bytes_[at]);
    return text;
  }

 private:
  void Need(std::uint64_t at, std::uint64_t count) const {
    if (at + count > bytes_.size()) throw std::runtime_error("icon cache: offset out of range");
  }
  const std::vector<std::uint8_t>& bytes_;
};

}  // namespace

std::set<std::string> FoldersCachedFor(const std::vector<std::uint8_t>& cache,
                                       const std::string& name) {
  const CacheReader in(cache);
  if (in.U16(0) != 1) throw std::runtime_error("icon cache: not major version 1");
  const std::uint32_t hash = in.U32(4);
  const std::uint32_t folderList = in.U32(8);
  std::set<std::string> folders;
  const std::uint32_t buckets = in.U32(hash);
  for (std::uint32_t bucket = 0; bucket < buckets; ++bucket) {
    // A chain longer than the file could hold means a loop.
    std::size_t steps = 0;
    for (std::uint32_t icon = in.U32(hash + 4 + 4 * bucket); icon != kEnd; icon = in.U32(icon)) {
      if (++steps > cache.size()) throw std::runtime_error("icon cache: a chain loops");
      if (in.String(in.U32(icon + 4)) != name) continue;
      const std::uint32_t images = in.U32(icon + 8);
      for (std::uint32_t i = 0; i < in.U32(images); ++i) {
        const std::uint32_t folder = in.U16(images + 4 + 8 * i);
        if (folder >= in.U32(folderList)) throw std::runtime_error("icon cache: no such folder");
        folders.insert(in.String(in.U32(folderList + 4 + 4 * folder)));
      }
    }
  }
  return folders;
}

}  // namespace forms::e2e
