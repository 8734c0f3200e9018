// Test helper (POSIX systems): a small tmpfs over a folder. Root passes every permission
// check, so a folder that refuses root is a read-only or full file system. The mount lives in
// a mount namespace of the test process's own: no other process sees it, and it vanishes with
// the test process even if a test dies half-way.
#pragma once

#ifndef _WIN32

#include <cstddef>
#include <filesystem>

namespace forms::test {

class ScratchMount {
 public:
  // Creates `folder` and mounts a tmpfs of `sizeBytes` over it; Mounted() tells whether the
  // process has the right to.
  ScratchMount(const std::filesystem::path& folder, std::size_t sizeBytes);
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;
  ~ScratchMount();

  bool Mounted() const { return mounted_; }
  // Makes the whole file system read-only; true when it is.
  bool MakeReadOnly() const;

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

}  // namespace forms::test

#endif  // _WIN32
