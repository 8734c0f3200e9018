// File-system faults for the program's folder: a small tmpfs to fill, or a read-only view of
// the folder. The mounts live in a mount namespace of the test process's own (entered once,
// before the program is started, so the program shares it and nothing outside sees them);
// without the right to mount, Available() is false and the tests skip.
#pragma once

#include <cstddef>
#include <filesystem>

namespace forms::e2e {

class ScratchMount {
 public:
  // Enters the private mount namespace; true when mounting is possible from here on.
  static bool Available();

  // A tmpfs of `size_bytes` over the (empty) folder.
  static ScratchMount Tmpfs(const std::filesystem::path& folder, std::size_t size_bytes);
  // The folder seen through a read-only bind mount of itself: every write there is refused.
  static ScratchMount ReadOnlyView(const std::filesystem::path& folder);
  // The file seen through a writable bind mount of itself: inside a read-only view of its
  // folder, the file takes writing while the folder takes no new file and no rename.
  static ScratchMount WritableView(const std::filesystem::path& file);

  ScratchMount(ScratchMount&& other) noexcept;
  ScratchMount& operator=(ScratchMount&&) = delete;
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;
  // Detaches the mount; the folder underneath is what remains.
  ~ScratchMount();

  bool Mounted() const { return mounted_; }

 private:
  explicit ScratchMount(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::filesystem::path folder_;
  bool mounted_ = false;
};

// Fills the file system holding `folder` until it refuses another byte; true when it did.
bool FillFileSystem(const std::filesystem::path& folder);

}  // namespace forms::e2e
